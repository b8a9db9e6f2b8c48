/*
 * Carries one file's data into the archive: BeginFile notes its start, appends add to its size,
 * and Finish makes the directory entry from them. ArchiveFile only forwards to the archive, whose
 * one start, size and name belong to the latest BeginFile.
 */
#include "pcfiles/backup_archive.h"

#include <string>

namespace zz {

ArchiveFile BackupArchive::BeginFile(std::string_view name) {
  startOffset_ = file_ ? static_cast<uint32_t>(file_->Tell()) : 0;
  currentSize_ = 0;
  currentName_ = std::string(name);
  return ArchiveFile(*this);
}

// A short write fails without being counted, though part of it may be in the file.
bool BackupArchive::WriteFileData(const void* data, size_t size) {
  if (!file_ || file_->Write(data, size) != size) return false;
  currentSize_ += static_cast<uint32_t>(size);
  return true;
}

// Moves the position only: bytes behind it stay.
bool BackupArchive::RewindFile() {
  return file_ && file_->Seek(startOffset_, dos::SeekFrom::kStart);
}

bool BackupArchive::CutFile() {
  currentSize_ = 0;
  return RewindFile() && file_->Truncate();
}

SpaceReservation ArchiveFile::ReserveSpace(uint16_t length) {
  return archive_->ReserveSpace(length);
}

bool ArchiveFile::Append(const void* data, size_t size) {
  return archive_->WriteFileData(data, size);
}

bool ArchiveFile::Rewind() { return archive_->RewindFile(); }

bool ArchiveFile::Cut() { return archive_->CutFile(); }

EntryAdd ArchiveFile::Finish(EntryEnd end) { return archive_->AddEntry(end); }

uint32_t ArchiveFile::Size() const { return archive_->CurrentFileSize(); }

uint32_t ArchiveFile::Offset() const { return archive_->startOffset_; }

}  // namespace zz
