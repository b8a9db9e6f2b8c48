#include "frame/exit_steps.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console.h"
#include "link/result_text.h"
#include "pcfiles/archive.h"
#include "pcfiles/protocol_file.h"

namespace zz {

namespace {

void BeforeFatalExit(ResultCode code, std::string_view text) {
  ProgramState& program = Program();
  if (code != 0) {
    ReportProblem(ProblemKind::kError, ResultText(code));
    if (code == kResultAborted) program.abortedFlag = true;
  } else if (!text.empty()) {
    ReportProblem(ProblemKind::kError, text);
  }
  // Logging out and closing the link come with the connection; no run mode of this
  // build opens one.
  if (!program.HasOption(kOptNoProtocol) && program.runMode != kModeTilt) {
    ShowOperation(OperationLabel::kProtocol);
    WriteProtocolFile(program.backupFileName, program.runMode);
  }
  CloseArchive();
}

void BeforeFinish() { ShowFinalMessage(Program().HasOption(kOptNoProtocol)); }

}  // namespace

void InstallExitSteps() { SetExitHandlers({BeforeFatalExit, BeforeFinish}); }

}  // namespace zz
