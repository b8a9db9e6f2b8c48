#include "operations/reconstruct.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/status_display.h"
#include "link/keyboard_poll.h"
#include "operations/operation_texts.h"
#include "pcfiles/archive.h"
#include "pcfiles/archive_entries.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"

namespace zz {

RunResult ReconstructList() {
  ProgramState& program = Program();
  CreateArchiveState();
  AppendProtocolLine(LinePiece(list_file::kDate));
  AppendProtocolLine(LinePiece(RunDateText()));
  ShowSourcePath(program.controlPath);
  AppendProtocolLine(LinePiece(list_file::kPath));
  AppendProtocolLine(LinePiece(list_file::kPathReconstructed));
  AppendProtocolLine(LinePiece(list_file::kBackupList));
  const OpenArchiveResult opened = OpenArchive(program.backupFileName, ArchiveMode::kReadPlain);
  if (opened == OpenArchiveResult::kInUse) FatalExit(0, {});  // the refusal is shown
  if (opened != OpenArchiveResult::kOk) FatalExit(0, operation_texts::ArchiveCannotBeCreated());
  const archive::DirectoryResult read = ReadDirectory();
  if (read != archive::DirectoryResult::kComplete && read != archive::DirectoryResult::kContinued) {
    FatalExit(0, operation_texts::DirectoryUnreadable());
  }
  for (const ArchiveEntry& entry : Archive().directory) {
    if (entry.Deleted()) continue;
    if (list_file::IsListablePath(entry.name)) {
      ShowCurrentFile(entry.name);
      AppendProtocolLine(LinePiece(list_file::ListEntryLine(entry.name, entry.size)));
      if (entry.continuedFlag != 0) AppendProtocolLine(LinePiece(list_file::kCommentContinued));
    } else {
      AppendProtocolLine(LinePiece(list_file::kCommentNameLeftOut));
    }
    if (EscapePressed()) FatalExit(kResultAborted, {});
  }
  return RunResult::kDone;
}

}  // namespace zz
