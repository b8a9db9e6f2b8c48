#include "frame/exit_steps.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console.h"
#include "link/block_link.h"
#include "pcfiles/archive.h"
#include "pcfiles/protocol_file.h"
#include "platform/dos/dos_files.h"
#include "services/login_telegrams.h"
#include "services/result_message.h"

namespace zz {

namespace {

bool OpensTheLink(uint16_t mode) {
  return mode != kModeAdd && mode != kModeExtract && mode != kModeReconstruct && mode != kModeTilt;
}

// A reconstruction that failed keeps the list it would have replaced: a good list is
// worth more than an error file, and the errors are on the screen.
bool KeepsTheList(const ProgramState& program) {
  return program.runMode == kModeReconstruct &&
         dos::Files().Exists(ReplaceExtension(program.backupFileName, ".LST"));
}

void BeforeFatalExit(ResultCode code, std::string_view text) {
  ProgramState& program = Program();
  if (code != 0) {
    ReportProblem(ProblemKind::kError, ResultMessage(code));
    if (code == kResultAborted) program.abortedFlag = true;
  } else if (!text.empty()) {
    ReportProblem(ProblemKind::kError, text);
  }
  // A control that does not answer would only make the logout wait for nothing.
  if (OpensTheLink(program.runMode)) {
    if (code != kResultNoAnswer) Logout("");
    LinkClose();
  }
  // Before the protocol, whose writing may itself end the run.
  SaveDirectoryOfStoppedBackup();
  if (!program.HasOption(kOptNoProtocol) && program.runMode != kModeTilt &&
      !KeepsTheList(program)) {
    ShowOperation(OperationLabel::kProtocol);
    WriteProtocolFile(program.backupFileName, program.runMode);
  }
  CloseArchive();
}

void BeforeFinish() { ShowFinalMessage(Program().HasOption(kOptNoProtocol)); }

}  // namespace

void InstallExitSteps() { SetExitHandlers({BeforeFatalExit, BeforeFinish}); }

}  // namespace zz
