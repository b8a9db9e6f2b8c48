// The backup runs: the transfer pass of a full backup, the backup of the files a scan
// listed, and the kernel dump. Each file is fetched into the archive with up to three
// tries, logging in again after link failures, and gets its line in the list.
#pragma once

#include <cstdint>
#include <string_view>

namespace zz {

// The transfer pass over the partitions the count pass walked: 0 done (also after
// Escape or an aborted transfer, with the archive complete and closed).
int RunBackupPass();

// The files under [SCANLIST] of the loaded scan file, or with `isKernelDump` the
// control's kernel dump alone: 0 done.
int BackupFromScanList(bool isKernelDump);

// Saves one file of `size` bytes (0 unknown): 0 go on, 1 stop the run.
int BackupOneFile(std::string_view path, uint32_t size);

}  // namespace zz
