// Ending the run. No code below `main` ends the process: the exit operations throw
// `ProgramExit`, which unwinds to `main` so that destructors restore the terminal and
// close the port, and so that tests can run a whole exit path in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result_code.h"

namespace zz {

struct ProgramExit {
  int exitCode;
  bool refused = false;  // the operator declined the run (an overwrite question)
};

// Ends the run at once with `exitCode` and no further output.
[[noreturn]] void EndProgram(int exitCode);

// Ends the run that the operator declined: exit code 0 as any normal end, which the
// strict exit status tells apart.
[[noreturn]] void EndRefusedRun();

// The exit status the process ends with. The classic one is the run's exit code, 0 also
// after reported errors, an abort or a refusal, which scripts written for it rely on.
// The strict one (chosen by the environment, ZIZEZAZ_EXIT_STATUS=strict) turns such a 0
// into 4 for a run that reported errors and 5 for an aborted or refused run; other codes
// stay as they are.
enum class ExitStatusStyle { kClassic, kStrict };
inline constexpr int kExitReportedErrors = 4;
inline constexpr int kExitAbortedOrRefused = 5;
ExitStatusStyle ExitStatusStyleFromSetting(const char* setting);  // may be null
int ExitStatus(const ProgramExit& exit, ExitStatusStyle style, uint16_t errorCount,
               bool aborted);

// The fatal stop: report, log out, close the link, write the protocol, close the
// archive, exit code 2. `code` 0 means `text` is the message. `fileName`, when given, is
// the file the run was working on: the protocol names it above the message.
[[noreturn]] void FatalExit(ResultCode code, std::string_view text,
                            std::string_view fileName = {});

// Shows the final message and ends the run with `exitCode`.
[[noreturn]] void FinishAndExit(int exitCode);

// The program frame installs the real steps of the two exits; without them (unit tests
// of lower layers) the exits only unwind with codes 2 and `exitCode`.
struct ExitHandlers {
  std::function<void(ResultCode code, std::string_view text, std::string_view fileName)>
      beforeFatalExit;
  std::function<void()> beforeFinish;
};
void SetExitHandlers(ExitHandlers handlers);

// The last text handed to FatalExit with code 0, for tests and for the default handler.
const std::string& LastFatalText();

}  // namespace zz
