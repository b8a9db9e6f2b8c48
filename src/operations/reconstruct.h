// The reconstruct run: rebuilds an archive's list from its directory alone.
#pragma once

#include <string>
#include <vector>

#include "operations/run_result.h"
#include "pcfiles/archive_entry.h"
#include "pcfiles/backup_archive.h"

namespace zz {

// Rebuilds the list from the directory of the archive read through `archive` (made for
// the run, not yet opened) into the protocol: kDone, or FatalExit.
RunResult ReconstructList(BackupArchive& archive);

// The pieces of a reconstructed list up to and including [BACKUPLIST], header first.
std::vector<std::string> ReconstructedListHead();
// The pieces one directory entry adds to a reconstructed list (none for a deleted one).
std::vector<std::string> ReconstructedEntryPieces(const ArchiveEntry& entry);

}  // namespace zz
