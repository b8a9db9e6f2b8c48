#include "services/archive_fetch_destination.h"

namespace zz {

void ArchiveFetchDestination::Begin(std::string_view path) { file_ = archive_.BeginFile(path); }

ResultCode ArchiveFetchDestination::Take(std::span<const uint8_t> block) {
  if (file_->ReserveSpace(static_cast<uint16_t>(block.size())) != SpaceReservation::kReserved) {
    return kResultArchiveWriteFailed;
  }
  if (!file_->Append(block.data(), block.size())) {
    // What reached the archive of this file goes, so that the directory written next
    // fits where the file began and every file before stays readable.
    file_->Cut();
    return kResultArchiveWriteFailed;
  }
  return kResultOk;
}

void ArchiveFetchDestination::Cut() {
  if (file_) file_->Cut();
}

uint32_t ArchiveFetchDestination::Size() const { return archive_.CurrentFileSize(); }

ResultCode ArchiveFetchDestination::Finish() {
  return file_->Finish(EntryEnd::kEndsHere) == EntryAdd::kAdded ? kResultOk
                                                                 : kResultArchiveWriteFailed;
}

}  // namespace zz
