// The walks that copy nothing: the count pass of a backup, which writes the list head,
// the [DIRECTORIES] section and the totals, and the scan run, which writes the same head,
// every file a backup would take and the totals.
#pragma once

#include "operations/run_result.h"

namespace zz {

// The count pass of a backup (`isBackup`) or the scan run: kDone, or kFailed when the
// walk failed (no totals are written).
RunResult ScanPartitions(bool isBackup);

}  // namespace zz
