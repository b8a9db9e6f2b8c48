#include "operations/reconstruct.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console.h"
#include "link/keyboard_poll.h"
#include "operations/operation_texts.h"
#include "pcfiles/archive.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"

namespace zz {

int ReconstructList() {
  ProgramState& program = Program();
  CreateArchiveState();
  AppendProtocolLine(LinePiece(list_file::kDate));
  AppendProtocolLine(LinePiece(RunDateText()));
  ShowSourcePath(program.controlPath);
  AppendProtocolLine(LinePiece(list_file::kPath));
  AppendProtocolLine(LinePiece(list_file::kPathReconstructed));
  AppendProtocolLine(LinePiece(list_file::kBackupList));
  if (OpenArchive(program.backupFileName, kReadPlain) != OpenArchiveResult::kOk) {
    FatalExit(0, operation_texts::ArchiveCannotBeCreated());
  }
  int read = ReadDirectory();
  if (read != 0 && read != 3) FatalExit(0, operation_texts::DirectoryUnreadable());
  for (const ArchiveEntry& entry : Archive().directory) {
    if (entry.Deleted()) continue;
    ShowCurrentFile(entry.name);
    AppendProtocolLine(LinePiece(list_file::ListEntryLine(entry.name, entry.size)));
    if (entry.continuedFlag != 0) AppendProtocolLine(LinePiece(list_file::kCommentContinued));
    if (EscapePressed()) FatalExit(kResultAborted, {});
  }
  return 0;
}

int TiltFile() {
  ProgramState& program = Program();
  CreateArchiveState();
  if (OpenListForAppend(program.backupFileName) != 0) {
    FatalExit(0, operation_texts::ListCannotBeOpened());
  }
  AppendListDirect("\n; " + RunDateText());
  AppendListDirect(list_file::kCommentFileTilt);
  AppendListDirect(list_file::kBackupList);
  if (OpenArchive(program.backupFileName, kUpdateExisting) != OpenArchiveResult::kOk) {
    FatalExit(0, operation_texts::ArchiveCannotBeCreated());
  }
  ShowCurrentFile(program.fileArgument);
  AppendListDirect("\n; " + program.fileArgument);
  switch (TiltEntry(program.fileArgument)) {
    case kTiltOk:
      return 0;
    case kTiltNotFound:
      AppendListDirect("\n; " + operation_texts::FilesNotFound());
      ShowProblem(ProblemKind::kError, operation_texts::FilesNotFound());
      return 1;
    default:
      // The mark could not be written: the file is still live, so say so.
      FatalExit(0, operation_texts::ArchiveWriteError());
  }
}

}  // namespace zz
