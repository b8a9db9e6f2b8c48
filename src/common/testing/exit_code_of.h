// For tests that run an exit path in-process: the exit code it ended the run with.
#pragma once

#include <functional>
#include <optional>

#include "common/program_exit.h"

namespace zz {

// The exit code `action` ended the program with; none when it returned.
inline std::optional<int> ExitCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramExit& exit) {
    return exit.exitCode;
  }
  return std::nullopt;
}

}  // namespace zz
