#include "operations/tilt.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console_operator.h"
#include "console/problem_report.h"
#include "console/status_display.h"
#include "operations/list_in_step.h"
#include "operations/operation_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"

namespace zz {

namespace {

// The tilt's notes could not be made durable: the run fails as an add does whose list
// cannot be finished (exit code 3).
[[noreturn]] void ListNotWritten() {
  ReportProblem(ProblemKind::kError, operation_texts::ListCannotBeWritten());
  EndProgram(3);
}

}  // namespace

RunResult TiltFile(BackupArchive& archive) {
  ProgramState& program = Program();
  KeepListInStep(TheConsoleOperator());
  if (OpenListForAppend(program.backupFileName) != ListOpen::kOpened) {
    FatalExit(0, operation_texts::ListCannotBeOpened());
  }
  AppendListDirect("\n; " + RunDateText());
  AppendListDirect(list_file::kCommentFileTilt);
  AppendListDirect(list_file::kBackupList);
  const OpenArchiveResult opened =
      archive.Open(program.backupFileName, ArchiveMode::kUpdateExisting);
  if (opened == OpenArchiveResult::kInUse) FatalExit(0, {});  // the refusal is shown
  if (opened != OpenArchiveResult::kOk) FatalExit(0, operation_texts::ArchiveCannotBeCreated());
  ShowCurrentFile(program.fileArgument);
  AppendListDirect("\n; " + program.fileArgument);
  // The notes reach the disk before the mark, so that a run failing from here on has
  // changed nothing but the notes.
  if (!CloseListDirect()) ListNotWritten();
  switch (archive.TiltEntry(program.fileArgument)) {
    case TiltResult::kOk: break;
    case TiltResult::kNotFound:
      if (OpenListForAppend(program.backupFileName) != ListOpen::kOpened) ListNotWritten();
      AppendListDirect("\n; " + operation_texts::FilesNotFound());
      ShowProblem(ProblemKind::kError, operation_texts::FilesNotFound());
      if (!CloseListDirect()) ListNotWritten();
      return RunResult::kFailed;
    case TiltResult::kUncertain: FatalExit(0, operation_texts::TiltNotDurable());
    default:
      // The mark could not be written: the file is still live, so say so.
      FatalExit(0, operation_texts::ArchiveWriteError());
  }
  // Success is reported only once the mark is on the disk.
  if (!archive.Close()) FatalExit(0, operation_texts::TiltNotDurable());
  return RunResult::kDone;
}

}  // namespace zz
