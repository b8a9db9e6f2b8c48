// The command line: the program's only configuration. It fills the program-wide state
// or, on any error, shows a usage screen and ends with exit code 1 before anything is
// written or a port is opened.
#pragma once

#include <string>
#include <vector>

#include "common/program_state.h"

namespace zz {

// The two usage screens: the ordinary options, and the rarely used ones.
enum class UsageScreen { kNone = 0, kOrdinary = 1, kRare = 2 };

struct ParseOutcome {
  bool ok = false;
  UsageScreen usageScreen = UsageScreen::kNone;  // kOrdinary or kRare when not ok
};

// Parses `args` (element 0 is the program file's path) into `state`. Pure except for
// asking the file system for the current directory when element 0 has no directory.
ParseOutcome ParseArguments(const std::vector<std::string>& args, ProgramState& state);

// Parses into `Program()`; on failure shows the usage screen and ends with exit code 1.
void ParseCommandLine(int argc, char** argv);

}  // namespace zz
