// The run's one backup archive: the open .BCK file and its bookkeeping.
// `Archive()` is the single instance, with one owner; tests reset it with
// `ResetArchiveState()`. The operations on it are in archive.h,
// archive_entries.h, archive_medium.h and archive_add_pc_file.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pcfiles/archive_entry.h"
#include "pcfiles/archive_operator.h"
#include "pcfiles/archive_name_index.h"
#include "codec/hc01_packer.h"
#include "platform/dos/dos_files.h"

namespace zz {

enum class ArchiveMode : uint16_t {
  kCreatePlain = 1,
  kCreatePacked = 2,
  kReadPlain = 3,    // becomes kReadPacked for a packed file
  kReadPacked = 4,   // asked for directly: no header check
  kUpdatePlain = 5,  // an existing file keeps its kind (kUpdatePlain or kUpdatePacked)
  kUpdatePacked = 6,
  kCreatedPlain = 7,    // kUpdatePlain on a missing file
  kCreatedPacked = 8,   // kUpdatePacked on a missing file
  kUpdateExisting = 9,  // the file must exist; no header check
};

using MediumNumber = uint16_t;

struct BackupArchive {
  bool created = false;  // CreateArchiveState was called
  ArchiveOperator* archiveOperator = nullptr;  // asked for the next medium, told of problems
  std::unique_ptr<dos::Stream> file;
  // Held while the file is open: exclusive for the modes that write, shared for reading.
  std::unique_ptr<dos::FileLock> lock;
  std::string name;
  ArchiveMode mode{};  // none before the first OpenArchive
  uint32_t startOffset = 0;
  uint32_t currentSize = 0;
  std::string currentName;
  uint32_t directorySize = 0;  // name length + 11 of every entry added; kept across media
  uint32_t storedSize = 0;     // data bytes of every entry added; kept across media
  uint32_t freeSpace = 0;
  MediumNumber mediumNumber = 1;
  uint16_t mediumChanged = 0;
  std::vector<ArchiveEntry> directory;
  ArchiveNameIndex nameIndex;  // cleared with the directory
  std::unique_ptr<hc01::Packer> packer;  // kept from one added file to the next
  // What the header's DirectoryOffset holds on the disk: put back when switching it to
  // a new directory fails.
  uint32_t committedDirectoryOffset = 0;
  // An update of an existing file is under way: its undo record is on the disk.
  bool updateInForce = false;
  // A new archive in place of an existing one is written under this name and takes the
  // archive's name when it is closed, so that a run killed on the way leaves the old
  // archive whole. Empty while a file is written under its own name.
  std::string replacementName;
  // A replacement closed whole: it waits under its own name until the run puts it in
  // force or drops it (archive_replacement.h).
  std::string pendingReplacement;
  bool holdsReplacement = false;  // set by HoldReplacement
  std::unique_ptr<dos::FileLock> replacementLock;
  // What the run expects to store: the room a replacement needs beside the old archive.
  uint32_t expectedSize = 0;

  // The entry the last AddPcFile added; MarkEntryReplaced never takes it for the older
  // copy.
  std::optional<size_t> lastAddedEntry;
  // Length and directory offset of the medium ReserveSpace finished last, to notice
  // the same medium offered again.
  std::optional<std::pair<int64_t, uint32_t>> finishedMedium;
  // In the read modes: the first live record of each name of the open file, read at
  // the first lookup, so that a restore of many files reads the directory once.
  std::optional<std::unordered_map<std::string, ArchiveEntry>> readIndex;
};

BackupArchive& Archive();
void ResetArchiveState();

}  // namespace zz
