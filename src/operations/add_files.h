// The add run: PC files named in an add list go into a new or existing archive.
#pragma once

#include "operations/run_result.h"
#include "pcfiles/backup_archive.h"

namespace zz {

// Writes through `archive` (made for the run, not yet opened). kDone; kFailed only after
// a fatal stop was started. The frame ignores the result.
RunResult RunAddFiles(BackupArchive& archive);

}  // namespace zz
