/*
 * Hands out the run's single archive state; a reset replaces its value.
 */
#include "pcfiles/archive_state.h"

#include "base/run_state.h"

namespace zz {

BackupArchive& Archive() { return OnePerRun<BackupArchive>(); }

void ResetArchiveState() { Archive() = BackupArchive{}; }

}  // namespace zz
