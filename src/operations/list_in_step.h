// A list and its archive are switched one after the other, so a crash in between (or a
// kill after an add put its files in force but before it listed them) can leave a list
// that describes another archive. The list's mark (list_file_texts.h) names the archive
// it was written for; a run that opens the pair compares it and, where the archive
// beside the list is another, rebuilds the list from the archive's directory as the
// reconstruct run does, with a warning. A list without a mark is taken as it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pcfiles/archive_entry.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/list_file_texts.h"

namespace zz {

// Checks the list of `Program().backupFileName` against the archive, opening the
// archive for reading on its own (which also plays back an update that died) and
// closing it again; `archiveOperator` hears that another run holds it.
void KeepListInStep(ArchiveOperator& archiveOperator);

// As KeepListInStep, for a run that holds the archive open with its directory read.
void KeepListInStepWith(const std::vector<ArchiveEntry>& directory, const ArchiveShape& shape);

list_file::ArchiveMark ArchiveMarkOf(const ArchiveShape& shape);

// The mark line piece for the archive file at `path`; none where it cannot be read.
std::optional<std::string> ArchiveMarkPiece(std::string_view path);

}  // namespace zz
