// The restore: sends the files of a backup list back to the control, system files
// first, then resets the control and sends the rest.
#pragma once

#include <string_view>

#include "common/result_code.h"
#include "operations/run_result.h"
#include "pcfiles/backup_archive.h"

namespace zz {

// Runs the restore of `Program().listFileName` from `Program().backupFileName`, read
// through `archive` (made for the run, not yet opened): kDone
// (also when the operator stopped it during a transfer); fatal conditions end through
// FatalExit.
RunResult RunRestore(BackupArchive& archive);

// Makes every level of `directory` on the control, from the partition down: kResultOk,
// or the first result other than kResultOk and kResultExists; the last level's result
// is returned as it is, kResultExists included.
ResultCode CreateControlPath(std::string_view directory);

}  // namespace zz
