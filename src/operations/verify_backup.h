// The verify run: every file of a backup fetched from the control again and compared
// with the archive's copy, without storing it; then the files the backup's selection
// would take now that the archive lacks. It never changes the control or the archive.
#pragma once

#include "operations/run_result.h"
#include "pcfiles/backup_archive.h"

namespace zz {

// kDone once every listed file was compared (each verdict is in the protocol); a
// missing list or archive, a line that is gone or a stop by the operator end the run
// through FatalExit.
RunResult VerifyBackup(BackupArchive& archive);

}  // namespace zz
