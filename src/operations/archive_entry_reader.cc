#include "operations/archive_entry_reader.h"

#include <algorithm>
#include <utility>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console.h"
#include "pcfiles/archive.h"

namespace zz {

void AskForMediumWithEntry(const std::string& path, unsigned medium, uint32_t& size,
                           uint16_t& continued) {
  for (;;) {
    if (AskForMedium(medium) != 0) FatalExit(kResultAborted, {});
    // The inserted medium may hold no archive, or another one: ask again.
    if (OpenArchive(Program().backupFileName, kReadPlain) != kOpenOk) continue;
    if (FindEntry(path, size, continued) == 0) return;
    CloseArchive();
  }
}

ArchiveEntryReader::ArchiveEntryReader(std::string path, unsigned medium, uint32_t size,
                                       uint16_t continued)
    : path_(std::move(path)), medium_(medium), remaining_(size), continued_(continued) {}

void ArchiveEntryReader::MoveToNextMedium() {
  CloseArchive();
  medium_ = std::max(medium_, 1u) + 1;
  AskForMediumWithEntry(path_, medium_, remaining_, continued_);
}

ArchiveEntryReader::Status ArchiveEntryReader::Read(uint8_t* buffer, size_t capacity,
                                                    size_t& got) {
  got = 0;
  while (remaining_ == 0) {
    if (continued_ == 0) return Status::kEnd;
    MoveToNextMedium();
  }
  size_t wanted = std::min<size_t>(capacity, remaining_);
  got = ReadArchiveData(buffer, wanted);
  if (got == 0) return Status::kArchiveEnded;
  remaining_ -= static_cast<uint32_t>(got);
  return Status::kOk;
}

}  // namespace zz
