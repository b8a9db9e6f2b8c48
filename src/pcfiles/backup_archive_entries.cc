// The directory of the open archive: read into memory, entries added and marked,
// lookups and deletion marks on the file, and the new directory put in force.
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/archive_undo.h"
#include "pcfiles/backup_archive.h"

namespace zz {

archive::DirectoryResult BackupArchive::ReadDirectory() {
  using archive::DirectoryResult;
  if (mode_ == ArchiveMode::kCreatedPlain || mode_ == ArchiveMode::kCreatedPacked) {
    return DirectoryResult::kComplete;
  }
  if (!file_) return DirectoryResult::kDamaged;
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*file_);
  if (!offset || *offset < archive::kHeaderSize) return DirectoryResult::kDamaged;
  if (!file_->Seek(0, dos::SeekFrom::kEnd)) return DirectoryResult::kDamaged;
  const int64_t end = file_->Tell();
  committedDirectoryOffset_ = *offset;
  if (*offset > end) {
    // Only a run that never finished leaves an offset beyond the end: "0000". Any
    // other is a cut or damaged file, which must not pass for an empty archive.
    if (*offset != archive::kUnfinishedOffsetValue) return DirectoryResult::kDamaged;
    return DirectoryResult::kComplete;  // the update writes behind all that is there
  }
  if (!file_->Seek(*offset, dos::SeekFrom::kStart)) return DirectoryResult::kDamaged;
  return archive::ReadRecords(*file_, *offset, directory_);
}

void BackupArchive::DropDirectory() {
  directory_.clear();
  nameIndex_.Clear();
  lastAddedEntry_.reset();
}

UpdateStart BackupArchive::BeginUpdate() {
  if (!file_) return UpdateStart::kNotSaved;
  const int64_t position = file_->Tell();
  if (position < 0 || !file_->Seek(0, dos::SeekFrom::kEnd)) return UpdateStart::kNotSaved;
  const int64_t length = file_->Tell();
  const bool saved = archive::SaveUndoRecord(name_, *file_, committedDirectoryOffset_, length);
  if (!file_->Seek(position, dos::SeekFrom::kStart) || !saved) return UpdateStart::kNotSaved;
  updateInForce_ = true;
  return UpdateStart::kStarted;
}

EntryAdd BackupArchive::AddEntry(EntryEnd end) {
  ArchiveEntry entry;
  entry.dataOffset = startOffset_;
  entry.size = currentSize_;
  entry.continuedFlag = static_cast<uint16_t>(end);
  // The format holds at most 79 characters; a longer name would make the archive
  // unreadable.
  entry.name = currentName_.substr(0, archive::kMaxNameLength);
  try {
    directory_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return EntryAdd::kNoMemory;
  }
  directorySize_ += static_cast<uint32_t>(directory_.back().name.size() +
                                           archive::kRecordOverhead);
  storedSize_ += directory_.back().size;
  return EntryAdd::kAdded;
}

ReplaceMark BackupArchive::MarkEntryReplaced(std::string_view name) {
  // The new copy replaces, it is not replaced.
  const std::optional<size_t> older = nameIndex_.FirstLive(directory_, name, lastAddedEntry_);
  if (!older) return ReplaceMark::kNoneFound;
  directory_[*older].name[0] = static_cast<char>(archive::kDeletedMark);
  return ReplaceMark::kMarked;
}

namespace {

// Switches the header to the directory at `offset`; on failure puts the offset in
// force back, so that a torn write cannot leave the header pointing nowhere.
bool SwitchDirectoryOffset(dos::Stream& file, uint32_t offset, uint32_t previous) {
  if (archive::WriteDirectoryOffset(file, offset) && file.Sync()) return true;
  if (archive::WriteDirectoryOffset(file, previous)) file.Flush();
  return false;
}

}  // namespace

DirectoryWrite BackupArchive::WriteDirectory() {
  if (!file_) return DirectoryWrite::kFailed;
  const int64_t start = file_->Tell();
  bool ok = start >= archive::kHeaderSize;
  for (const ArchiveEntry& entry : directory_) {
    if (!ok) break;
    ok = archive::WriteRecord(*file_, entry);
  }
  DropDirectory();
  if (!ok) return DirectoryWrite::kFailed;
  const int64_t end = file_->Tell();
  if (end < 0 || static_cast<uint64_t>(end) > archive::kMaxArchiveSize) {
    return DirectoryWrite::kFailed;
  }
  // The directory runs to the end of the file: bytes of a file given up on must not
  // follow it.
  if (!file_->Seek(0, dos::SeekFrom::kEnd)) return DirectoryWrite::kFailed;
  const bool longer = file_->Tell() > end;
  if (!file_->Seek(end, dos::SeekFrom::kStart)) return DirectoryWrite::kFailed;
  if ((longer && !file_->Truncate()) || !file_->Sync()) return DirectoryWrite::kFailed;
  const uint32_t offset = static_cast<uint32_t>(start);
  if (!SwitchDirectoryOffset(*file_, offset, committedDirectoryOffset_)) {
    return DirectoryWrite::kFailed;
  }
  // Dropping the undo record is what puts an update in force; a new archive's name is
  // made durable with its first directory.
  if (updateInForce_ ? !archive::DropUndoRecord(name_) : !dos::Files().SyncDirectoryOf(name_)) {
    return DirectoryWrite::kFailed;
  }
  updateInForce_ = false;
  committedDirectoryOffset_ = offset;
  return file_->Seek(end, dos::SeekFrom::kStart) ? DirectoryWrite::kWritten
                                                  : DirectoryWrite::kFailed;
}

namespace {

// The records from the directory to the end of the file or the first damage, as a
// search through them would see them: the first live one of each name.
std::unordered_map<std::string, ArchiveEntry> ReadIndex(dos::Stream& stream) {
  std::unordered_map<std::string, ArchiveEntry> index;
  if (!archive::SeekToDirectory(stream)) return index;
  for (;;) {
    ArchiveEntry entry;
    const archive::RecordRead read = archive::ReadRecord(stream, entry);
    if (read == archive::RecordRead::kNameTooLong) continue;
    if (read != archive::RecordRead::kRecord) return index;
    if (!entry.Deleted()) index.try_emplace(entry.name, std::move(entry));
  }
}

}  // namespace

EntryLookup BackupArchive::FindEntry(std::string_view name, uint32_t& size,
                                     uint16_t& continuedFlag) {
  if (!file_) return EntryLookup::kNotFound;
  std::optional<ArchiveEntry> found;
  if (mode_ == ArchiveMode::kReadPlain || mode_ == ArchiveMode::kReadPacked) {
    if (!readIndex_) readIndex_ = ReadIndex(*file_);
    const auto it = readIndex_->find(std::string(name));
    if (it != readIndex_->end()) found = it->second;
  } else if (std::optional<archive::FoundRecord> record = archive::FindRecord(*file_, name)) {
    found = std::move(record->entry);
  }
  if (!found) return EntryLookup::kNotFound;
  size = found->size;
  continuedFlag = found->continuedFlag;
  if (found->dataOffset == 0) return EntryLookup::kNotFound;
  return file_->Seek(found->dataOffset, dos::SeekFrom::kStart) ? EntryLookup::kFound
                                                                : EntryLookup::kNotFound;
}

TiltResult BackupArchive::TiltEntry(std::string_view name) {
  if (!file_) return TiltResult::kNotFound;
  const int64_t position = file_->Tell();
  const std::optional<archive::FoundRecord> found = archive::FindRecord(*file_, name);
  TiltResult result = TiltResult::kNotFound;
  if (found) {
    const int64_t at = found->recordStart + static_cast<int64_t>(archive::kRecordFixedSize);
    // The mark counts only once it is on the disk; one that may not be is taken back, so
    // that a failed tilt leaves the file in.
    auto put = [&](uint8_t byte) {
      return file_->Seek(at, dos::SeekFrom::kStart) && file_->Write(&byte, 1) == 1 &&
             file_->Sync();
    };
    if (put(archive::kDeletedMark)) {
      result = TiltResult::kOk;
    } else {
      const std::string& stored = found->entry.name;
      const auto first = static_cast<uint8_t>(stored.empty() ? '\0' : stored.front());
      result = put(first) ? TiltResult::kWriteFailed : TiltResult::kUncertain;
    }
  }
  if (position >= 0) file_->Seek(position, dos::SeekFrom::kStart);
  return result;
}

void BackupArchive::SaveDirectoryOfStoppedBackup() {
  if (!file_ || (mode_ != ArchiveMode::kCreatePlain && mode_ != ArchiveMode::kCreatePacked)) {
    return;
  }
  // An empty directory is either written already or has nothing to keep.
  if (directory_.empty()) return;
  // A failed file was put back to its start; what lies behind is no file's data.
  file_->Truncate();
  WriteDirectory();
}

}  // namespace zz
