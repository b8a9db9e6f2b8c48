/*
 * Runs a mode that works on PC files alone. The driver adds the heading lines of the protocol,
 * does the work and returns 0 on success; only then is the protocol written, unless the options
 * suppress it. The mode, the file names and the option flags all come from the shared program
 * state, so the command line must have been parsed before.
 */
#include "frame/run_modes.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console.h"
#include "frame/frame_texts.h"
#include "operations/add_files.h"
#include "operations/extract.h"
#include "operations/reconstruct.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/protocol_file.h"

namespace zz {

namespace {

// Keep this in step with the switch in `RunOfflineDriver`, which relies on it.
bool WorksOnPcFilesOnly(uint16_t mode) {
  return mode == kModeAdd || mode == kModeExtract || mode == kModeReconstruct ||
         mode == kModeTilt;
}

// Runs the driver of an offline mode; returns its result.
int RunOfflineDriver(ProgramState& program) {
  switch (program.runMode) {
    case kModeAdd:
      AppendProtocolLine(list_file::kAddHeader);
      AppendProtocolLine(LinePiece(list_file::kAddListFile));
      AppendProtocolLine(LinePiece(program.fileArgument));
      AppendProtocolLine(LinePiece(list_file::kAddFiles));
      RunAddFiles();
      return 0;  // the add run always writes its .ERR
    case kModeExtract:
      AppendProtocolLine(list_file::kExtractHeader);
      AppendProtocolLine(LinePiece(list_file::kExtractFile));
      ShowOperation(OperationLabel::kExtract);
      ShowCurrentFile(program.fileArgument);
      return ExtractFile();
    case kModeReconstruct:
      ShowOperation(OperationLabel::kReconstruct);
      AppendProtocolLine(list_file::kListFileHeader);
      return ReconstructList();
    // Stands for the tilt mode: an offline mode added without a case of its own would end up here.
    default:
      ShowOperation(OperationLabel::kTilt);
      return TiltFile();
  }
}

}  // namespace

void RunSelectedMode() {
  ProgramState& program = Program();
  if (!WorksOnPcFilesOnly(program.runMode)) {
    // The online modes start with the connection to the control.
    ShowOperation(OperationLabel::kConnecting);
    ReportProblem(ProblemKind::kError, frame_texts::ModeNotAvailable());
    // Does not return; otherwise an online mode would reach the driver below and run as a tilt.
    FinishAndExit(2);
  }

  const int result = RunOfflineDriver(program);

  // A nonzero result skips the protocol but still takes the normal exit below.
  if (result == 0 && !program.HasOption(kOptNoProtocol)) {
    ShowOperation(OperationLabel::kProtocol);
    if (program.runMode == kModeTilt) {
      // The tilt's list is closed directly instead of going through `WriteProtocolFile`; the fatal
      // exit leaves this mode out of its protocol step as well.
      CloseListDirect();
    } else {
      WriteProtocolFile(program.backupFileName, program.runMode);
    }
  }
  FinishAndExit(0);
}

}  // namespace zz
