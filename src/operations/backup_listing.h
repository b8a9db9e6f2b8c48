// What a backup's list says of its archive: every listed file with its size and the
// medium it starts on, for comparing the list with the archive's directories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "operations/archive_check.h"

namespace zz {

struct ListedBackupFile {
  std::string path;
  std::optional<uint32_t> size;
  unsigned medium = 0;     // 0: the list names no medium
  unsigned endMedium = 0;  // where it ends: the medium section right behind its entry
};

struct BackupListing {
  std::vector<ListedBackupFile> files;
  bool reconstructed = false;  // rebuilt from an archive: its sizes are stored sizes
  std::string source;          // the line under [PATH]: what the backup took
  unsigned lastMedium = 0;
};

// Takes the lines of the run's ReadList (LoadListFile has filled it).
BackupListing TakeBackupListing();

// Compares the listing with what the check found; reports each disagreement through
// `report` and gives their number.
unsigned CompareListing(const BackupListing& listing, const ArchiveCheck& check,
                        const ArchiveCheck::Report& report);

}  // namespace zz
