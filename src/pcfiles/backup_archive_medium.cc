// The space bookkeeping of a backup and the change to the next medium.
#include <string>

#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/backup_archive.h"

namespace zz {

bool BackupArchive::Fits(uint32_t length, bool strict) const {
  // Signed, as the room left can drop below zero on a nearly full medium.
  const int32_t needed =
      static_cast<int32_t>(length + directorySize_ + archive::kDirectoryReserve);
  const int32_t room = static_cast<int32_t>(freeSpace_);
  return strict ? needed < room : needed <= room;
}

// Whether the archive file at `path` is the one just finished: the operator confirmed
// without changing the medium, and creating the new file would destroy it.
bool BackupArchive::SameMediumOffered(const std::string& path) const {
  if (!finishedMedium_ || !dos::Files().Exists(path)) return false;
  std::unique_ptr<dos::Stream> file = dos::Files().Open(path, "rb");
  if (!file) return false;
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*file);
  if (!offset || !file->Seek(0, dos::SeekFrom::kEnd)) return false;
  return file->Tell() == finishedMedium_->first && *offset == finishedMedium_->second;
}

// Closes the full medium with the current file's part on it. False when its directory
// or data did not reach the medium.
bool BackupArchive::FinishMedium() {
  const int64_t directoryOffset = file_ ? file_->Tell() : -1;
  bool ok = AddEntry(EntryEnd::kContinuesOnNextMedium) == EntryAdd::kAdded;
  ok = WriteDirectory() == DirectoryWrite::kWritten && ok;
  const int64_t length = file_ ? file_->Tell() : -1;
  ok = Close() && ok;
  finishedMedium_.reset();
  if (ok && directoryOffset >= 0 && length >= 0) {
    finishedMedium_.emplace(length, static_cast<uint32_t>(directoryOffset));
  }
  return ok;
}

SpaceReservation BackupArchive::ReserveSpace(uint16_t length) {
  if (Fits(length, true)) {
    freeSpace_ -= length;
    return SpaceReservation::kReserved;
  }
  // A new archive beside the old one has no next medium: the next medium's file would
  // take the old archive's name before the backup is done. It stops, and the old one
  // stays.
  if (!replacementName_.empty()) return SpaceReservation::kAborted;
  const bool finished = FinishMedium();
  mediumNumber_ += 1;
  currentSize_ = 0;
  // A medium whose directory could not be written is lost; going on would report a
  // backup as done that cannot be restored.
  if (!finished) return SpaceReservation::kAborted;
  const std::string path = name_;
  const ArchiveMode mode = mode_;
  for (MediumRequest request = MediumRequest::kFirst;; request = MediumRequest::kAgain) {
    if (operator_.AskForMedium(mediumNumber_, request) != MediumAnswer::kInserted) {
      return SpaceReservation::kAborted;
    }
    if (SameMediumOffered(path)) continue;
    if (Open(path, mode) != OpenArchiveResult::kOk) continue;
    if (Fits(length, false)) {
      freeSpace_ -= length;
      break;
    }
    Close();
    dos::Files().Remove(path);
  }
  startOffset_ = static_cast<uint32_t>(file_->Tell());
  mediumChanged_ = true;
  return SpaceReservation::kReserved;
}

bool BackupArchive::TakeMediumChange(MediumNumber& number) {
  number = mediumNumber_;
  if (!mediumChanged_) return false;
  mediumChanged_ = false;
  return true;
}

}  // namespace zz
