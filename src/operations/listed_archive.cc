#include "operations/listed_archive.h"

#include <optional>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console_operator.h"
#include "operations/list_in_step.h"
#include "operations/operation_texts.h"
#include "pcfiles/list_file.h"

namespace zz {

namespace {

// Whether the open archive has a whole directory: a cut archive, or one whose backup
// never finished, has none, and a restore would fail every file as missing after the
// control was reset for nothing.
bool ArchiveHasDirectory(BackupArchive& archive) {
  const std::optional<ArchiveShape> shape = archive.CurrentShape();
  if (!shape || shape->directoryOffset > shape->length) return false;
  const archive::DirectoryResult read = archive.ReadDirectory();
  archive.DropDirectory();  // lookups go through the archive's own index
  return read == archive::DirectoryResult::kComplete ||
         read == archive::DirectoryResult::kContinued;
}

}  // namespace

void LoadListOrExit() {
  KeepListInStep(TheConsoleOperator());
  switch (LoadListFile(Program().listFileName)) {
    case ListLoad::kLoaded: return;
    case ListLoad::kCannotOpen: FatalExit(0, operation_texts::ListNotFound());
    default: FatalExit(0, operation_texts::NotEnoughMemory());
  }
}

void OpenArchiveForReadingOrExit(BackupArchive& archive, DirectoryCheck check) {
  const ProgramState& program = Program();
  switch (archive.Open(program.backupFileName, ArchiveMode::kReadPlain)) {
    case OpenArchiveResult::kOk:
      if (check == DirectoryCheck::kRequired && !ArchiveHasDirectory(archive)) {
        FatalExit(0, operation_texts::ArchiveDamaged());
      }
      return;
    case OpenArchiveResult::kInUse: FatalExit(0, {});  // the refusal is shown
    case OpenArchiveResult::kFailed:
      FatalExit(0, operation_texts::ArchiveCannotBeOpened(program.backupFileName));
    case OpenArchiveResult::kNotArchive: FatalExit(0, operation_texts::ArchiveDamaged());
    default: FatalExit(0, operation_texts::NotEnoughMemory());
  }
}

}  // namespace zz
