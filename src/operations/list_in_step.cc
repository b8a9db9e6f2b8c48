#include "operations/list_in_step.h"

#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/problem_report.h"
#include "operations/operation_texts.h"
#include "operations/reconstruct.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/file_extension.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/protocol_file.h"

namespace zz {

namespace {

std::string ListName() { return ReplaceExtension(Program().backupFileName, ".LST"); }

// The list names another archive than `shape`; a list without a mark names none.
bool ListNamesAnother(const ArchiveShape& shape) {
  const std::optional<list_file::ArchiveMark> mark = LastArchiveMark(ListName());
  return mark && *mark != ArchiveMarkOf(shape);
}

void RebuildList(const std::vector<ArchiveEntry>& directory, const ArchiveShape& shape) {
  std::vector<std::string> pieces = ReconstructedListHead();
  for (const ArchiveEntry& entry : directory) {
    for (std::string& piece : ReconstructedEntryPieces(entry)) pieces.push_back(std::move(piece));
  }
  pieces.push_back(LinePiece(list_file::ArchiveMarkLine(ArchiveMarkOf(shape))));
  const std::string list = ListName();
  if (ReplaceTextFile(list, pieces)) {
    ReportProblem(ProblemKind::kWarning, operation_texts::ListRebuilt(), list);
  } else {
    ReportProblem(ProblemKind::kError, operation_texts::ListNotRebuilt(), list);
  }
}

}  // namespace

list_file::ArchiveMark ArchiveMarkOf(const ArchiveShape& shape) {
  return {static_cast<uint64_t>(shape.length), shape.directoryOffset};
}

void KeepListInStepWith(const std::vector<ArchiveEntry>& directory, const ArchiveShape& shape) {
  if (ListNamesAnother(shape)) RebuildList(directory, shape);
}

void KeepListInStep(ArchiveOperator& archiveOperator) {
  // Without a mark there is nothing to compare: the archive is not even opened.
  if (!LastArchiveMark(ListName())) return;
  BackupArchive archive(archiveOperator);
  if (archive.Open(Program().backupFileName, ArchiveMode::kReadPlain) == OpenArchiveResult::kOk) {
    const std::optional<ArchiveShape> shape = archive.CurrentShape();
    if (shape && ListNamesAnother(*shape)) {
      const archive::DirectoryResult read = archive.ReadDirectory();
      // A damaged directory is the run's to report when it reads it.
      if (read == archive::DirectoryResult::kComplete ||
          read == archive::DirectoryResult::kContinued) {
        RebuildList(archive.Directory(), *shape);
      }
    }
  }
}

std::optional<std::string> ArchiveMarkPiece(std::string_view path) {
  const std::optional<ArchiveShape> shape = ArchiveFileShape(path);
  if (!shape) return std::nullopt;
  return LinePiece(list_file::ArchiveMarkLine(ArchiveMarkOf(*shape)));
}

}  // namespace zz
