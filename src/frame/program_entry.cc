#include "frame/program_entry.h"

#include "common/program_exit.h"

namespace zz {

int RunProgram(int /*argc*/, char** /*argv*/) {
  try {
    EndProgram(1);
  } catch (const ProgramExit& exit) {
    return exit.exitCode;
  }
}

}  // namespace zz
