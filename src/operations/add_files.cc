#include "operations/add_files.h"

#include <optional>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "console/problem_report.h"
#include "console/status_display.h"
#include "link/keyboard_poll.h"
#include "operations/add_list.h"
#include "operations/list_in_step.h"
#include "operations/operation_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/file_extension.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/protocol_file.h"
#include "pcfiles/run_date.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

bool ArchiveIsNew(ArchiveMode mode) {
  return mode == ArchiveMode::kCreatedPlain || mode == ArchiveMode::kCreatedPacked;
}

// A whole head for a list that starts here, a dated comment below an existing one.
void WriteListHead(bool wholeHead, uint32_t total) {
  const ProgramState& program = Program();
  if (wholeHead) {
    AppendListDirect(list_file::kListFileHeader);
    AppendListDirect(LinePiece(list_file::kDate));
    AppendListDirect(LinePiece(RunDateText()));
    AppendListDirect(LinePiece(list_file::kPath));
    AppendListDirect(LinePiece(list_file::PcFilesFromLine(program.fileArgument)));
    AppendListDirect(LinePiece(list_file::kTargetSize));
    AppendListDirect(LinePiece(std::to_string(total)));
    AppendListDirect(LinePiece(list_file::kBackupList));
  } else {
    AppendListDirect("\n; " + RunDateText());
    AppendListDirect(list_file::kCommentFilesAdded);
  }
}

// Appends the mark of `shape` unless the list's last mark names it already.
void StampListWith(const ArchiveShape& shape) {
  const list_file::ArchiveMark wanted = ArchiveMarkOf(shape);
  if (LastArchiveMark(ReplaceExtension(Program().backupFileName, ".LST")) == wanted) return;
  AppendListDirect(LinePiece(list_file::ArchiveMarkLine(wanted)));
}

// ESC stops adding; any other waiting key is dropped.
bool OperatorStopped() {
  if (!KeyWaiting()) return false;
  return ReadKey() == 27;
}

// What became of one item of the add list.
struct AddOutcome {
  const AddListItem* item = nullptr;
  bool stored = false;    // in the archive once its directory is in force
  bool replaced = false;  // superseded an older entry of the name
};

std::string InsertErrorLine(const AddListItem& item) {
  return operation_texts::InsertError() + " " + item.pcPath;
}

// The lines of every item, written once the archive's header names the new directory:
// neither list may call a file stored that a kill could still take away.
void RecordOutcomes(const std::vector<AddOutcome>& outcomes) {
  for (const AddOutcome& outcome : outcomes) {
    const AddListItem& item = *outcome.item;
    if (!outcome.stored) {
      AppendProtocolLine(LinePiece(InsertErrorLine(item)));
      continue;
    }
    if (outcome.replaced) {
      AppendProtocolLine(LinePiece(list_file::kCommentFileReplaced));
      AppendListDirect(LinePiece(list_file::kCommentFileReplaced));
    }
    AppendListDirect(LinePiece(list_file::ListEntryLine(item.target, item.size)));
    AppendProtocolLine("\n" + item.pcPath + " " + item.target);
  }
}

// The directory could not be put in force: the archive reads as before the run (closing
// it plays back the undo record; a new one is removed), and every file is reported as not stored, on the screen too, in
// case the protocol cannot be written either.
[[noreturn]] void GiveUpUpdate(BackupArchive& archive, std::vector<AddOutcome>& outcomes,
                               bool newArchive, bool listExisted) {
  ProgramState& program = Program();
  archive.Close();
  if (newArchive) {
    dos::Files().Remove(program.backupFileName);
    if (!listExisted) {
      CloseListDirect();
      dos::Files().Remove(ReplaceExtension(program.backupFileName, ".LST"));
    }
  }
  for (AddOutcome& outcome : outcomes) {
    if (outcome.stored) ShowProblem(ProblemKind::kError, InsertErrorLine(*outcome.item));
    outcome.stored = false;
  }
  RecordOutcomes(outcomes);
  FatalExit(0, operation_texts::ArchiveWriteError());
}

// The list is closed, and so on the disk, before the run ends: a list that cannot be
// finished is a failure of this run (exit code 3, as for a list line that does not fit),
// not a loss unseen at the end of the program. The .ERR still tells what was stored.
[[noreturn]] void FailList() {
  const ProgramState& program = Program();
  ReportProblem(ProblemKind::kError, operation_texts::ListCannotBeWritten());
  WriteProtocolFile(program.backupFileName, program.runMode, TheConsoleOperator());
  EndProgram(3);
}

void FinishList() {
  if (!CloseListDirect()) FailList();
}

}  // namespace

RunResult RunAddFiles(BackupArchive& archive) {
  ProgramState& program = Program();
  std::vector<AddListItem> items;
  uint32_t total = 0;
  if (ReadAddList(program.fileArgument, items, total) != AddListRead::kRead) FatalExit(0, {});

  const bool compress = program.options.compress;
  switch (archive.Open(program.backupFileName,
                       compress ? ArchiveMode::kUpdatePacked : ArchiveMode::kUpdatePlain)) {
    case OpenArchiveResult::kOk: break;
    case OpenArchiveResult::kMediumFull: FatalExit(0, operation_texts::ArchiveMediumFull());
    // The refusal is shown; the archive is not damaged for being held.
    case OpenArchiveResult::kInUse: FatalExit(0, {});
    default: FatalExit(0, operation_texts::ArchiveDamaged());
  }
  if (archive.ReadDirectory() != archive::DirectoryResult::kComplete) {
    FatalExit(0, operation_texts::DirectoryUnreadable());
  }
  const bool newArchive = ArchiveIsNew(archive.Mode());
  // The archive as it stands before the run (an update that died is played back by
  // now): a list left out of step by an earlier run is brought back first.
  const std::optional<ArchiveShape> before =
      newArchive ? std::nullopt : archive.CurrentShape();
  if (before) KeepListInStepWith(archive.Directory(), *before);
  const bool listExisted =
      dos::Files().Exists(ReplaceExtension(program.backupFileName, ".LST"));
  if (OpenListForAppend(program.backupFileName) != ListOpen::kOpened) {
    FatalExit(0, operation_texts::ListCannotBeOpened());
  }
  // The list names the archive before the change, so that a kill after the archive has
  // taken the files but before the list names them is noticed by the next run.
  if (before && listExisted) StampListWith(*before);
  const bool packed = archive.Packed();
  if (!newArchive && archive.BeginUpdate() != UpdateStart::kStarted) {
    FatalExit(0, operation_texts::ArchiveWriteError());
  }

  std::vector<AddOutcome> outcomes;
  bool stopped = false;
  for (const AddListItem& item : items) {
    ShowCurrentFile(item.pcPath);
    AddOutcome outcome{&item};
    switch (archive.AddPcFile(item.pcPath, item.target, packed)) {
      case AddPcFileResult::kOk:
        outcome.stored = true;
        // Only an older entry of the name is superseded, never the one just added.
        outcome.replaced =
            !newArchive && archive.MarkEntryReplaced(item.target) == ReplaceMark::kMarked;
        break;
      case AddPcFileResult::kTooLarge:
        ShowProblem(ProblemKind::kError, operation_texts::ArchiveWouldBeTooLarge(item.pcPath));
        break;
      default:
        ShowProblem(ProblemKind::kError, InsertErrorLine(item));
        break;
    }
    outcomes.push_back(outcome);
    if (OperatorStopped()) {
      stopped = true;
      break;
    }
  }
  if (archive.WriteDirectory() != DirectoryWrite::kWritten) {
    GiveUpUpdate(archive, outcomes, newArchive, listExisted);
  }
  const bool closed = archive.Close();

  // A new archive starts its list afresh; so does an existing one whose list is gone.
  if (newArchive && listExisted && OpenListAfresh(program.backupFileName) != ListOpen::kOpened) {
    FatalExit(0, operation_texts::ListCannotBeOpened());
  }
  WriteListHead(newArchive || !listExisted, total);
  RecordOutcomes(outcomes);
  // The lines are on the disk before the mark that says they are all there: a power
  // loss must not keep the mark and lose a line.
  if (!SyncListDirect()) FailList();
  if (std::optional<std::string> mark = ArchiveMarkPiece(program.backupFileName)) {
    AppendListDirect(*mark);
  }
  FinishList();
  if (stopped) FatalExit(kResultAborted, {});
  if (!closed) FatalExit(0, operation_texts::ArchiveWriteError());
  return RunResult::kDone;
}

}  // namespace zz
