#include "operations/backup_end.h"

#include <string>

#include "base/run_state.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/status_display.h"
#include "operations/list_in_step.h"
#include "operations/operation_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/file_extension.h"
#include "pcfiles/protocol_file.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

struct BackupTarget {
  bool archiveExisted = false;
  bool listExisted = false;
  bool archiveMade = false;
  uint16_t unsupportedFiles = 0;
};

BackupTarget& Target() { return OnePerRun<BackupTarget>(); }

std::string ErrorLogOfBackup() { return ReplaceExtension(Program().backupFileName, ".ERR"); }
std::string ListOfBackup() { return ReplaceExtension(Program().backupFileName, ".LST"); }

// The list's last line names the archive at `archivePath` it describes, where the
// backup is one medium.
void AppendArchiveMark(const BackupArchive& archive, std::string_view archivePath) {
  if (archive.Medium() != 1) return;
  if (std::optional<std::string> piece = ArchiveMarkPiece(archivePath)) AppendProtocolLine(*piece);
}

// The protocol of a run that leaves the old pair goes beside it, appended.
void WriteToErrorLog() {
  ShowOperation(OperationLabel::kProtocol);
  AppendProtocolFile(ErrorLogOfBackup(), Program().runMode, TheConsoleOperator());
}

void KeepOldPair(BackupArchive& archive) {
  archive.DropReplacement();
  ReportProblem(ProblemKind::kError,
                operation_texts::OldBackupKept(Program().backupFileName, ErrorLogOfBackup()));
  WriteToErrorLog();
}

// Files were left out (errors other than for file types no backup takes).
bool FilesLeftOut() { return Program().errorCount > Target().unsupportedFiles; }

void WriteListWithMark(const BackupArchive& archive) {
  AppendArchiveMark(archive, Program().backupFileName);
  ShowOperation(OperationLabel::kProtocol);
  WriteProtocolFile(Program().backupFileName, Program().runMode, TheConsoleOperator());
}

}  // namespace

void NoteBackupTarget() {
  BackupTarget& target = Target();
  target.archiveExisted = dos::Files().Exists(Program().backupFileName);
  target.listExisted = dos::Files().Exists(ListOfBackup());
}

void NoteBackupArchiveMade() { Target().archiveMade = true; }

void NoteUnsupportedFile() { ++Target().unsupportedFiles; }

BackupEnding EndBackupRun(BackupArchive& archive) {
  ProgramState& program = Program();
  if (!archive.ReplacementPending()) {
    WriteListWithMark(archive);
    return BackupEnding::kDone;
  }
  bool replace = !program.abortedFlag;
  if (replace && FilesLeftOut()) {
    replace = AskReplaceWithIncompleteBackup() == ConfirmAnswer::kYes;
  }
  if (!replace) {
    KeepOldPair(archive);
    return BackupEnding::kOldKept;
  }
  AppendArchiveMark(archive, archive.PendingReplacement());
  ShowOperation(OperationLabel::kProtocol);
  const std::string list = ListOfBackup();
  if (!WriteListBeside(program.backupFileName, program.runMode, TheConsoleOperator())) {
    archive.DropReplacement();
    ReportProblem(ProblemKind::kError, operation_texts::ListCannotBeWritten(), list);
    ShowProblem(ProblemKind::kError, operation_texts::ProtocolWrittenTo(ErrorLogOfBackup()));
    WriteToErrorLog();
    return BackupEnding::kOldKept;
  }
  switch (archive.PutReplacementInForce(ListPartName(list), list)) {
    case ReplacementSwitch::kInForce: return BackupEnding::kDone;
    case ReplacementSwitch::kOldKept:
      ShowProblem(ProblemKind::kError,
                  operation_texts::OldBackupKept(program.backupFileName, ErrorLogOfBackup()));
      return BackupEnding::kOldKept;
    default:
      ShowProblem(ProblemKind::kError, operation_texts::ArchiveWriteError());
      return BackupEnding::kFailed;
  }
}

void EndStoppedBackup(BackupArchive& archive) {
  const ProgramState& program = Program();
  const BackupTarget& target = Target();
  // The files stored so far get their directory, wherever the archive is to stand.
  archive.SaveDirectoryOfStoppedBackup();
  const bool replacing = archive.WritesReplacement() || archive.ReplacementPending();
  if (replacing) {
    archive.Close();
    KeepOldPair(archive);
    return;
  }
  if (target.archiveMade) {
    // A new archive, or the old one overwritten in place: its list goes with it.
    archive.Close();
    WriteListWithMark(archive);
    return;
  }
  // Failed before it had an archive: an existing archive or list is no business of
  // this run's protocol.
  if (target.archiveExisted || target.listExisted) {
    ReportProblem(ProblemKind::kWarning, operation_texts::ProtocolWrittenTo(ErrorLogOfBackup()));
    WriteToErrorLog();
    return;
  }
  ShowOperation(OperationLabel::kProtocol);
  WriteProtocolFile(program.backupFileName, program.runMode, TheConsoleOperator());
}

}  // namespace zz
