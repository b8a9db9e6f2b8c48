// The tilt run: removes one file from an archive, in place, and notes it in its list.
#pragma once

#include "operations/run_result.h"
#include "pcfiles/backup_archive.h"

namespace zz {

// Marks the entry named by `Program().fileArgument` deleted, through `archive` (made for
// the run, not yet opened), and notes it in the archive's .LST:
// kDone when marked, kFailed when no live entry has that name; other failures end
// through FatalExit.
RunResult TiltFile(BackupArchive& archive);

}  // namespace zz
