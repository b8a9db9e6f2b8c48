// Reads the data of one archive entry, following it onto the next media when its entry
// says it continues there (the operator is asked for each medium).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zz {

class ArchiveEntryReader {
 public:
  enum class Status { kOk, kEnd, kArchiveEnded };

  // The archive stands at the entry's data (FindEntry succeeded) on `medium` (0 when the
  // list named none).
  ArchiveEntryReader(std::string path, unsigned medium, uint32_t size, uint16_t continued);

  // Reads up to `capacity` bytes of the entry into `buffer`; `got` is the count.
  // kEnd once every part has been read; kArchiveEnded when a medium's file ends before
  // the entry's size.
  Status Read(uint8_t* buffer, size_t capacity, size_t& got);

 private:
  void MoveToNextMedium();

  std::string path_;
  unsigned medium_;
  uint32_t remaining_;
  uint16_t continued_;
};

// Asks for `medium` until its archive opens and holds a live entry of `path`; the
// archive then stands at the entry's data. An abort ends the run (code 111).
void AskForMediumWithEntry(const std::string& path, unsigned medium, uint32_t& size,
                           uint16_t& continued);

}  // namespace zz
