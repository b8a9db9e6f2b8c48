#include "services/archive_fetch_destination.h"

#include "pcfiles/archive.h"
#include "pcfiles/archive_entries.h"
#include "pcfiles/archive_medium.h"

namespace zz {

void ArchiveFetchDestination::Begin(std::string_view path) { StartArchiveFile(path); }

ResultCode ArchiveFetchDestination::Take(std::span<const uint8_t> block) {
  if (ReserveSpace(static_cast<uint16_t>(block.size())) != SpaceReservation::kReserved) {
    return kResultOutOfMemory;
  }
  if (!WriteArchiveData(block.data(), block.size())) {
    // What reached the archive of this file goes, so that the directory written next
    // fits where the file began and every file before stays readable.
    CutArchiveFile();
    return kResultOutOfMemory;
  }
  return kResultOk;
}

void ArchiveFetchDestination::Cut() { CutArchiveFile(); }

uint32_t ArchiveFetchDestination::Size() const { return CurrentFileSize(); }

ResultCode ArchiveFetchDestination::Finish() {
  return AddEntry(0) == EntryAdd::kAdded ? kResultOk : kResultOutOfMemory;
}

}  // namespace zz
