/*
 * Builds a backup list from an archive's directory and appends it to the protocol piece by piece.
 * ReconstructList writes the head first, then opens the archive, reads its directory and turns
 * each entry into pieces in directory order. The two piece builders only return text, so all
 * protocol writes, display updates and exits stay in ReconstructList.
 */
#include "operations/reconstruct.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "console/status_display.h"
#include "link/keyboard_poll.h"
#include "operations/operation_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"

namespace zz {

std::vector<std::string> ReconstructedListHead() {
  return {std::string(list_file::kListFileHeader),     LinePiece(list_file::kDate),
          LinePiece(RunDateText()),                    LinePiece(list_file::kPath),
          LinePiece(list_file::kPathReconstructed),    LinePiece(list_file::kBackupList)};
}

// An unlistable name yields the note alone, without size or continuation mark; a listable entry
// with continuedFlag set yields two pieces, its list line and then the continuation note.
std::vector<std::string> ReconstructedEntryPieces(const ArchiveEntry& entry) {
  if (entry.Deleted()) return {};
  if (!list_file::IsListablePath(entry.name)) return {LinePiece(list_file::kCommentNameLeftOut)};
  std::vector<std::string> pieces{LinePiece(list_file::ListEntryLine(entry.name, entry.size))};
  if (entry.continuedFlag != 0) pieces.push_back(LinePiece(list_file::kCommentContinued));
  return pieces;
}

RunResult ReconstructList(BackupArchive& archive) {
  ProgramState& program = Program();
  // The header piece is the frame's.
  const std::vector<std::string> head = ReconstructedListHead();
  for (size_t i = 1; i < head.size(); ++i) {
    AppendProtocolLine(head[i]);
    if (head[i] == LinePiece(list_file::kPath)) ShowSourcePath(program.controlPath);
  }
  // The head is already in the protocol, so an exit from here on leaves a list without entries.
  const OpenArchiveResult opened = archive.Open(program.backupFileName, ArchiveMode::kReadPlain);
  if (opened == OpenArchiveResult::kInUse) FatalExit(0, {});  // the refusal is shown
  if (opened != OpenArchiveResult::kOk) FatalExit(0, operation_texts::ArchiveCannotBeCreated());
  const archive::DirectoryResult read = archive.ReadDirectory();
  // A directory read as kContinued is accepted like a complete one.
  if (read != archive::DirectoryResult::kComplete && read != archive::DirectoryResult::kContinued) {
    FatalExit(0, operation_texts::DirectoryUnreadable());
  }
  for (const ArchiveEntry& entry : archive.Directory()) {
    if (entry.Deleted()) continue;
    if (list_file::IsListablePath(entry.name)) ShowCurrentFile(entry.name);
    for (const std::string& piece : ReconstructedEntryPieces(entry)) AppendProtocolLine(piece);
    // Polled only after all pieces of an entry are appended, so Escape never separates a file from
    // its continuation note.
    if (EscapePressed()) FatalExit(kResultAborted, {});
  }
  return RunResult::kDone;
}

}  // namespace zz
