#include "pcfiles/archive_medium.h"

#include <string>

#include "pcfiles/archive.h"
#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_entries.h"
#include "pcfiles/archive_format.h"

namespace zz {

namespace {

bool Fits(uint32_t length, uint32_t freeSpace, bool strict) {
  // Signed, as the room left can drop below zero on a nearly full medium.
  const int32_t needed =
      static_cast<int32_t>(length + Archive().directorySize + archive::kDirectoryReserve);
  const int32_t room = static_cast<int32_t>(freeSpace);
  return strict ? needed < room : needed <= room;
}

// Whether the archive file at `path` is the one just finished: the operator confirmed
// without changing the medium, and creating the new file would destroy it.
bool SameMediumOffered(const std::string& path) {
  const BackupArchive& a = Archive();
  if (!a.finishedMedium || !dos::Files().Exists(path)) return false;
  std::unique_ptr<dos::Stream> file = dos::Files().Open(path, "rb");
  if (!file) return false;
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*file);
  if (!offset || !file->Seek(0, dos::SeekFrom::kEnd)) return false;
  return file->Tell() == a.finishedMedium->first && *offset == a.finishedMedium->second;
}

// Closes the full medium with the current file's part on it. False when its directory
// or data did not reach the medium.
bool FinishMedium() {
  BackupArchive& a = Archive();
  const int64_t directoryOffset = a.file ? a.file->Tell() : -1;
  bool ok = AddEntry(1) == EntryAdd::kAdded;
  ok = WriteDirectory() == DirectoryWrite::kWritten && ok;
  const int64_t length = a.file ? a.file->Tell() : -1;
  ok = CloseArchive() && ok;
  a.finishedMedium.reset();
  if (ok && directoryOffset >= 0 && length >= 0) {
    a.finishedMedium.emplace(length, static_cast<uint32_t>(directoryOffset));
  }
  return ok;
}

}  // namespace

SpaceReservation ReserveSpace(uint16_t length) {
  BackupArchive& a = Archive();
  if (Fits(length, a.freeSpace, true)) {
    a.freeSpace -= length;
    return SpaceReservation::kReserved;
  }
  // A new archive beside the old one has no next medium: the next medium's file would
  // take the old archive's name before the backup is done. It stops, and the old one
  // stays.
  if (!a.replacementName.empty()) return SpaceReservation::kAborted;
  const bool finished = FinishMedium();
  a.mediumNumber += 1;
  a.currentSize = 0;
  // A medium whose directory could not be written is lost; going on would report a
  // backup as done that cannot be restored.
  if (!finished) return SpaceReservation::kAborted;
  const std::string path = a.name;
  const ArchiveMode mode = a.mode;
  for (MediumRequest request = MediumRequest::kFirst;; request = MediumRequest::kAgain) {
    if (a.archiveOperator->AskForMedium(a.mediumNumber, request) != MediumAnswer::kInserted) {
      return SpaceReservation::kAborted;
    }
    if (SameMediumOffered(path)) continue;
    if (OpenArchive(path, mode) != OpenArchiveResult::kOk) continue;
    if (Fits(length, a.freeSpace, false)) {
      a.freeSpace -= length;
      break;
    }
    CloseArchive();
    dos::Files().Remove(path);
  }
  a.startOffset = static_cast<uint32_t>(a.file->Tell());
  a.mediumChanged = 1;
  return SpaceReservation::kReserved;
}

bool TakeMediumChange(MediumNumber& number) {
  BackupArchive& a = Archive();
  number = a.mediumNumber;
  if (a.mediumChanged == 0) return false;
  a.mediumChanged = 0;
  return true;
}

}  // namespace zz
