// The extract run: one file out of an archive into the current directory.
#pragma once

#include "operations/run_result.h"
#include "pcfiles/backup_archive.h"

namespace zz {

// Reads through `archive` (made for the run, not yet opened). kDone after the file was
// extracted; every failure ends the run through FatalExit.
RunResult ExtractFile(BackupArchive& archive);

}  // namespace zz
