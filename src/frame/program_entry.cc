/*
 * Installs the exit steps before anything that may end the run, then parses, opens the console and
 * runs the mode. A `ProgramExit` supplies its own exit code; another standard exception gives 2.
 */
#include "frame/program_entry.h"

#include <cstdio>
#include <exception>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console.h"
#include "frame/command_line.h"
#include "frame/exit_steps.h"
#include "frame/run_modes.h"

namespace zz {

int RunProgram(int argc, char** argv) {
  try {
    InstallExitSteps();
    ParseCommandLine(argc, argv);
    OpenConsole();
    RunSelectedMode();
  } catch (const ProgramExit& exit) {
    return exit.exitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zizezaz: internal error: %s\n", error.what());
    return 2;
  }
  // Not reached, since `RunSelectedMode` is declared not to return.
  return 0;
}

}  // namespace zz
