#include "frame/run_modes.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console.h"
#include "frame/frame_texts.h"
#include "pcfiles/list_file.h"
#include "pcfiles/protocol_file.h"

namespace zz {

namespace {

bool WorksOnPcFilesOnly(uint16_t mode) {
  return mode == kModeAdd || mode == kModeExtract || mode == kModeReconstruct ||
         mode == kModeTilt;
}

// Runs the driver of an offline mode; returns its result.
int RunOfflineDriver(ProgramState& program) {
  switch (program.runMode) {
    case kModeAdd:
      AppendProtocolLine("QMX BACKUP Add Protocol - Version 1.0");
      AppendProtocolLine("\n[ADDLISTFILE]");
      AppendProtocolLine("\n" + program.fileArgument);
      AppendProtocolLine("\n[ADDFILES]");
      break;
    case kModeExtract:
      AppendProtocolLine("QMX BACKUP Extract Protocol - Version 1.0");
      AppendProtocolLine("\n[EXTRACTFILE]");
      ShowOperation(OperationLabel::kExtract);
      ShowCurrentFile(program.fileArgument);
      break;
    case kModeReconstruct:
      ShowOperation(OperationLabel::kReconstruct);
      AppendProtocolLine("QMX BACKUP List File - Version 1.0");
      break;
    case kModeTilt:
      ShowOperation(OperationLabel::kTilt);
      break;
    default:
      break;
  }
  FatalExit(0, frame_texts::ModeNotAvailable());
}

}  // namespace

void RunSelectedMode() {
  ProgramState& program = Program();
  if (!WorksOnPcFilesOnly(program.runMode)) {
    // The online modes start with the connection to the control.
    ShowOperation(OperationLabel::kConnecting);
    ReportProblem(ProblemKind::kError, frame_texts::ModeNotAvailable());
    FinishAndExit(2);
  }

  int result = RunOfflineDriver(program);
  if (program.runMode == kModeAdd) result = 0;  // the add run always writes its .ERR

  if (result == 0 && !program.HasOption(kOptNoProtocol)) {
    ShowOperation(OperationLabel::kProtocol);
    if (program.runMode == kModeTilt) {
      CloseListDirect();
    } else {
      WriteProtocolFile(program.backupFileName, program.runMode);
    }
  }
  FinishAndExit(0);
}

}  // namespace zz
