// The walk over the control's partitions: the count pass of a backup and the scan run
// write the list head, the directories or the scan list and the totals; the transfer
// pass of a backup visits the same files in the same order and saves each one.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zz {

inline constexpr std::array<std::string_view, 3> kPartitions = {"SYS:", "PLC:", "QMX:"};

// The count pass of a backup (`isBackup`) or the scan run: 0 done, 1 the walk failed
// (no totals are written).
int ScanPartitions(bool isBackup);

// Walks `path`, the control's current directory: its files in name order, then its
// subdirectories. 0 done, 1 stopped (Escape, a stopping file, a failed listing).
int ScanDirectory(const std::string& path, bool transferPass);

}  // namespace zz
