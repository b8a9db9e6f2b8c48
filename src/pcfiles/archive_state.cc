#include "pcfiles/archive_state.h"

#include "base/run_state.h"
#include "pcfiles/archive.h"
#include "pcfiles/archive_directory.h"

namespace zz {

BackupArchive& Archive() { return OnePerRun<BackupArchive>(); }

void ResetArchiveState() { Archive() = BackupArchive{}; }

void CreateArchiveState() {
  BackupArchive& a = Archive();
  CloseArchive();
  a = BackupArchive{};
  a.created = true;
}

uint16_t GetArchiveMode() { return Archive().mode; }

bool ArchivePacked() {
  switch (Archive().mode) {
    case kCreatePacked:
    case kReadPacked:
    case kUpdatePacked:
    case kCreatedPacked:
      return true;
    default:
      return false;
  }
}

uint32_t CurrentFileSize() { return Archive().currentSize; }

int TakeMediumChange(MediumNumber& number) {
  BackupArchive& a = Archive();
  number = a.mediumNumber;
  if (a.mediumChanged == 0) return 0;
  a.mediumChanged = 0;
  return 1;
}

void StartArchiveFile(std::string_view name) {
  BackupArchive& a = Archive();
  a.startOffset = a.file ? static_cast<uint32_t>(a.file->Tell()) : 0;
  a.currentSize = 0;
  a.currentName = std::string(name);
}

bool WriteArchiveData(const void* data, size_t size) {
  BackupArchive& a = Archive();
  if (!a.file || a.file->Write(data, size) != size) return false;
  a.currentSize += static_cast<uint32_t>(size);
  return true;
}

bool RewindArchiveFile() {
  BackupArchive& a = Archive();
  return a.file && a.file->Seek(a.startOffset, dos::SeekFrom::kStart);
}

bool CutArchiveFile() {
  BackupArchive& a = Archive();
  a.currentSize = 0;
  return RewindArchiveFile() && a.file->Truncate();
}

void SaveDirectoryOfStoppedBackup() {
  BackupArchive& a = Archive();
  if (!a.file || (a.mode != kCreatePlain && a.mode != kCreatePacked)) return;
  // An empty directory is either written already or has nothing to keep.
  if (a.directory.empty()) return;
  // A failed file was put back to its start; what lies behind is no file's data.
  a.file->Truncate();
  WriteDirectory();
}

std::optional<ArchiveShape> CurrentArchiveShape() {
  BackupArchive& a = Archive();
  if (!a.file) return std::nullopt;
  ArchiveShape shape;
  shape.position = a.file->Tell();
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*a.file);
  const bool measured = offset && a.file->Seek(0, dos::SeekFrom::kEnd);
  shape.length = a.file->Tell();
  if (!a.file->Seek(shape.position, dos::SeekFrom::kStart) || !measured) return std::nullopt;
  shape.directoryOffset = *offset;
  return shape;
}

size_t ReadArchiveData(void* buffer, size_t size) {
  BackupArchive& a = Archive();
  return a.file ? a.file->Read(buffer, size) : 0;
}

}  // namespace zz
