// The backup runs: the transfer pass of a full backup, the backup of the files a scan
// listed, and the kernel dump. Each file is fetched into the archive with up to three
// tries, logging in again after link failures, and gets its line in the list.
#pragma once

#include <cstdint>
#include <string_view>

#include "operations/partition_walk.h"
#include "operations/run_result.h"
#include "pcfiles/backup_archive.h"

namespace zz {

// The transfer pass over the partitions the count pass walked, into `archive` (made for
// the run, not yet opened): kDone (also after Escape or an aborted transfer, with the
// archive complete and closed).
RunResult RunBackupPass(BackupArchive& archive);

// The files under [SCANLIST] of the loaded scan file, or with `isKernelDump` the
// control's kernel dump alone: kDone.
RunResult BackupFromScanList(BackupArchive& archive, bool isKernelDump);

// Saves one file of `size` bytes (0 unknown) into the open `archive`, and says whether
// the run goes on.
enum class AfterFile { kGoOn = 0, kStopRun = 1 };
AfterFile BackupOneFile(BackupArchive& archive, std::string_view path, uint32_t size);

// The transfer pass's visitor: saves each file the walk meets into the open `archive`,
// and stops the walk when a file stops the run or Escape was pressed.
class FetchingVisitor final : public WalkVisitor {
 public:
  explicit FetchingVisitor(BackupArchive& archive) : archive_(archive) {}
  Visit VisitFile(const WalkedFile& file) override;
  void UnlistableFile(std::string_view path) override;

 private:
  BackupArchive& archive_;
};

}  // namespace zz
