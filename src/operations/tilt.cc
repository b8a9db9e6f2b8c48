/*
 * Takes one file out of an archive by marking its entry, and notes the run in the archive's list
 * as it goes. The list is opened and given its heading before the archive is touched, so a run
 * that then cannot open the archive has already added those lines.
 */
#include "operations/tilt.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/problem_report.h"
#include "console/status_display.h"
#include "operations/operation_texts.h"
#include "pcfiles/archive.h"
#include "pcfiles/archive_entries.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"

namespace zz {

RunResult TiltFile() {
  ProgramState& program = Program();
  CreateArchiveState();
  if (OpenListForAppend(program.backupFileName) != ListOpen::kOpened) {
    FatalExit(0, operation_texts::ListCannotBeOpened());
  }
  AppendListDirect("\n; " + RunDateText());
  AppendListDirect(list_file::kCommentFileTilt);
  AppendListDirect(list_file::kBackupList);
  // kUpdateExisting turns down a missing archive instead of creating one, and any result but kOk,
  // kInUse included, ends the run here.
  if (OpenArchive(program.backupFileName, ArchiveMode::kUpdateExisting) != OpenArchiveResult::kOk) {
    FatalExit(0, operation_texts::ArchiveCannotBeCreated());
  }
  ShowCurrentFile(program.fileArgument);
  AppendListDirect("\n; " + program.fileArgument);
  switch (TiltEntry(program.fileArgument)) {
    case TiltResult::kOk: return RunResult::kDone;
    case TiltResult::kNotFound:
      AppendListDirect("\n; " + operation_texts::FilesNotFound());
      ShowProblem(ProblemKind::kError, operation_texts::FilesNotFound());
      return RunResult::kFailed;
    default:
      // The mark could not be written: the file is still live, so say so.
      FatalExit(0, operation_texts::ArchiveWriteError());
  }
}

}  // namespace zz
