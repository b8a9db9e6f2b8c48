/*
 * Ends a run by throwing ProgramExit and maps what was thrown to the process status. FatalExit
 * runs its own handler and then goes through FinishAndExit, so beforeFinish follows
 * beforeFatalExit unless that handler throws. The two shorter exits throw directly and run no
 * handler. Handlers, last text and the re-entry flag sit in one ExitState.
 */
#include "common/program_exit.h"

#include <utility>

#include "base/run_state.h"

namespace zz {

namespace {
struct ExitState {
  ExitHandlers handlers;
  std::string lastFatalText;
  bool inFatalExit = false;
};

ExitState& State() { return OnePerRun<ExitState>(); }
}  // namespace

void EndProgram(int exitCode) { throw ProgramExit{exitCode}; }

void EndRefusedRun() { throw ProgramExit{0, true}; }

ExitStatusStyle ExitStatusStyleFromSetting(const char* setting) {
  // The null test comes first because a string_view must not be built from a null pointer.
  return setting != nullptr && std::string_view(setting) == "strict" ? ExitStatusStyle::kStrict
                                                                     : ExitStatusStyle::kClassic;
}

int ExitStatus(const ProgramExit& exit, ExitStatusStyle style, uint16_t errorCount,
               bool aborted) {
  if (style == ExitStatusStyle::kClassic || exit.exitCode != 0) return exit.exitCode;
  if (exit.refused || aborted) return kExitAbortedOrRefused;
  return errorCount > 0 ? kExitReportedErrors : 0;
}

void FatalExit(ResultCode code, std::string_view text, std::string_view fileName) {
  ExitState& state = State();
  // Stored for every code, before the handler runs, so that the handler can read it.
  state.lastFatalText.assign(text);
  // A fatal condition met while the fatal stop itself runs (say, the protocol cannot be
  // written) must not recurse: the inner exit decides the code.
  if (state.handlers.beforeFatalExit && !state.inFatalExit) {
    state.inFatalExit = true;
    // Clears the flag also when the handler leaves by throwing, as a nested FatalExit does.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{state.inFatalExit};
    state.handlers.beforeFatalExit(code, text, fileName);
  }
  FinishAndExit(2);
}

void FinishAndExit(int exitCode) {
  if (State().handlers.beforeFinish) State().handlers.beforeFinish();
  throw ProgramExit{exitCode};
}

void SetExitHandlers(ExitHandlers handlers) { State().handlers = std::move(handlers); }

const std::string& LastFatalText() { return State().lastFatalText; }

}  // namespace zz
