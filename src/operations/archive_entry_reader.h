// Reads the data of one archive entry, following it onto the next media when its entry
// says it continues there (the operator is asked for each medium).
//
// A medium the operator inserts is taken only when it can hold the part asked for: an
// entry of the name whose continued flag fits where the list says the file ends, at
// the start of the data for a continuation (a medium begins with the rest of the file
// that filled the one before), and not a medium already seen in this run. Anything else
// is asked for again, so that the output is never a silent fragment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pcfiles/backup_archive.h"


namespace zz {

// A part of a listed file that a medium must hold.
struct WantedPart {
  std::string path;
  unsigned medium = 0;     // the medium asked for
  unsigned endMedium = 0;  // where the list says the file ends; 0 unknown
  bool start = true;       // its first part, or a continuation
};

class ArchiveEntryReader {
 public:
  enum class Status { kOk, kEnd, kArchiveEnded, kAborted };

  // `archive` stands at the entry's data (FindEntry succeeded) for `part`; `seen`
  // are the media used so far.
  ArchiveEntryReader(BackupArchive& archive, WantedPart part, uint32_t size, uint16_t continued,
                     std::vector<ArchiveShape> seen);

  // Reads up to `capacity` bytes of the entry into `buffer`; `got` is the count.
  // kEnd once every part has been read; kArchiveEnded when a medium's file ends before
  // the entry's size; kAborted when the operator gave up a medium change.
  Status Read(uint8_t* buffer, size_t capacity, size_t& got);

 private:
  BackupArchive& archive_;
  WantedPart part_;
  uint32_t remaining_;
  uint16_t continued_;
  std::vector<ArchiveShape> seen_;
};

// Whether the open `archive`, standing at the data FindEntry found for `part` with
// `continued`, can hold that part and is none of the `seen` media.
bool HoldsPart(BackupArchive& archive, const WantedPart& part, uint16_t continued,
               const std::vector<ArchiveShape>& seen);

// Asks for `part.medium` until an archive there holds the part; the archive then stands
// at its data and its shape is added to `seen`. False when the operator aborts.
bool AskForMediumWithPart(BackupArchive& archive, const WantedPart& part, uint32_t& size,
                          uint16_t& continued, std::vector<ArchiveShape>& seen);

}  // namespace zz
