// The walk over the control's partitions: the count pass of a backup and the scan run
// write the list head, the directories or the scan list and the totals; the transfer
// pass of a backup visits the same files in the same order and saves each one.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "operations/run_result.h"
#include "pcfiles/backup_archive.h"

namespace zz {

inline constexpr std::array<std::string_view, 3> kPartitions = {"SYS:", "PLC:", "QMX:"};

// The count pass of a backup (`isBackup`) or the scan run: kDone, or kFailed when the
// walk failed (no totals are written).
RunResult ScanPartitions(bool isBackup);

// Walks `path`, the control's current directory: its files in name order, then its
// subdirectories. It stops at Escape, a stopping file or a failed listing. The transfer
// pass fetches the files into `archive`.
enum class Walk { kDone = 0, kStopped = 1 };
Walk ScanDirectory(const std::string& path, bool transferPass, BackupArchive* archive = nullptr);

}  // namespace zz
