// The files the selection of a backup (its list's [PATH]) would take from the control
// now that its list does not name: what has come onto the control since.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "operations/backup_listing.h"

namespace zz {

// Walks the partitions of the selection as the backup's count pass did, with the run's
// options (D, U, $) and the archive's kind (`packed`). None when the list names no
// selection that a walk can repeat (a rebuilt list, PC files). A walk that Escape or a
// stop signal ended ends the run through FatalExit.
std::optional<std::vector<std::string>> NewFilesOnControl(const BackupListing& listing,
                                                           bool packed);

}  // namespace zz
