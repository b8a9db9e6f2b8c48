#include "pcfiles/archive_entries.h"

#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/archive_state.h"
#include "pcfiles/archive_undo.h"

namespace zz {

archive::DirectoryResult ReadDirectory() {
  BackupArchive& a = Archive();
  using archive::DirectoryResult;
  if (a.mode == ArchiveMode::kCreatedPlain || a.mode == ArchiveMode::kCreatedPacked) {
    return DirectoryResult::kComplete;
  }
  if (!a.file) return DirectoryResult::kDamaged;
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*a.file);
  if (!offset || *offset < archive::kHeaderSize) return DirectoryResult::kDamaged;
  if (!a.file->Seek(0, dos::SeekFrom::kEnd)) return DirectoryResult::kDamaged;
  const int64_t end = a.file->Tell();
  a.committedDirectoryOffset = *offset;
  if (*offset > end) {
    // Only a run that never finished leaves an offset beyond the end: "0000". Any
    // other is a cut or damaged file, which must not pass for an empty archive.
    if (*offset != archive::kUnfinishedOffsetValue) return DirectoryResult::kDamaged;
    return DirectoryResult::kComplete;  // the update writes behind all that is there
  }
  if (!a.file->Seek(*offset, dos::SeekFrom::kStart)) return DirectoryResult::kDamaged;
  return archive::ReadRecords(*a.file, *offset, a.directory);
}

UpdateStart BeginArchiveUpdate() {
  BackupArchive& a = Archive();
  if (!a.file) return UpdateStart::kNotSaved;
  const int64_t position = a.file->Tell();
  if (position < 0 || !a.file->Seek(0, dos::SeekFrom::kEnd)) return UpdateStart::kNotSaved;
  const int64_t length = a.file->Tell();
  const bool saved = archive::SaveUndoRecord(a.name, *a.file, a.committedDirectoryOffset, length);
  if (!a.file->Seek(position, dos::SeekFrom::kStart) || !saved) return UpdateStart::kNotSaved;
  a.updateInForce = true;
  return UpdateStart::kStarted;
}

EntryAdd AddEntry(uint16_t continuedFlag) {
  BackupArchive& a = Archive();
  ArchiveEntry entry;
  entry.dataOffset = a.startOffset;
  entry.size = a.currentSize;
  entry.continuedFlag = continuedFlag;
  // The format holds at most 79 characters; a longer name would make the archive
  // unreadable.
  entry.name = a.currentName.substr(0, archive::kMaxNameLength);
  try {
    a.directory.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return EntryAdd::kNoMemory;
  }
  a.directorySize += static_cast<uint32_t>(a.directory.back().name.size() +
                                           archive::kRecordOverhead);
  a.storedSize += a.directory.back().size;
  return EntryAdd::kAdded;
}

ReplaceMark MarkEntryReplaced(std::string_view name) {
  BackupArchive& a = Archive();
  // The new copy replaces, it is not replaced.
  const std::optional<size_t> older = a.nameIndex.FirstLive(a.directory, name, a.lastAddedEntry);
  if (!older) return ReplaceMark::kNoneFound;
  a.directory[*older].name[0] = static_cast<char>(archive::kDeletedMark);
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

DirectoryWrite WriteDirectory() {
  BackupArchive& a = Archive();
  if (!a.file) return DirectoryWrite::kFailed;
  const int64_t start = a.file->Tell();
  bool ok = start >= archive::kHeaderSize;
  for (const ArchiveEntry& entry : a.directory) {
    if (!ok) break;
    ok = archive::WriteRecord(*a.file, entry);
  }
  a.directory.clear();
  a.nameIndex.Clear();
  a.lastAddedEntry.reset();
  if (!ok) return DirectoryWrite::kFailed;
  const int64_t end = a.file->Tell();
  if (end < 0 || static_cast<uint64_t>(end) > archive::kMaxArchiveSize) {
    return DirectoryWrite::kFailed;
  }
  // The directory runs to the end of the file: bytes of a file given up on must not
  // follow it.
  if (!a.file->Seek(0, dos::SeekFrom::kEnd)) return DirectoryWrite::kFailed;
  const bool longer = a.file->Tell() > end;
  if (!a.file->Seek(end, dos::SeekFrom::kStart)) return DirectoryWrite::kFailed;
  if ((longer && !a.file->Truncate()) || !a.file->Sync()) return DirectoryWrite::kFailed;
  const uint32_t offset = static_cast<uint32_t>(start);
  if (!SwitchDirectoryOffset(*a.file, offset, a.committedDirectoryOffset)) {
    return DirectoryWrite::kFailed;
  }
  // Dropping the undo record is what puts an update in force; a new archive's name is
  // made durable with its first directory.
  if (a.updateInForce ? !archive::DropUndoRecord(a.name) : !dos::Files().SyncDirectoryOf(a.name)) {
    return DirectoryWrite::kFailed;
  }
  a.updateInForce = false;
  a.committedDirectoryOffset = offset;
  return a.file->Seek(end, dos::SeekFrom::kStart) ? DirectoryWrite::kWritten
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

bool ReadMode(ArchiveMode mode) {
  return mode == ArchiveMode::kReadPlain || mode == ArchiveMode::kReadPacked;
}

}  // namespace

EntryLookup FindEntry(std::string_view name, uint32_t& size, uint16_t& continuedFlag) {
  BackupArchive& a = Archive();
  if (!a.file) return EntryLookup::kNotFound;
  std::optional<ArchiveEntry> found;
  if (ReadMode(a.mode)) {
    if (!a.readIndex) a.readIndex = ReadIndex(*a.file);
    const auto it = a.readIndex->find(std::string(name));
    if (it != a.readIndex->end()) found = it->second;
  } else if (std::optional<archive::FoundRecord> record = archive::FindRecord(*a.file, name)) {
    found = std::move(record->entry);
  }
  if (!found) return EntryLookup::kNotFound;
  size = found->size;
  continuedFlag = found->continuedFlag;
  if (found->dataOffset == 0) return EntryLookup::kNotFound;
  return a.file->Seek(found->dataOffset, dos::SeekFrom::kStart) ? EntryLookup::kFound
                                                                : EntryLookup::kNotFound;
}

TiltResult TiltEntry(std::string_view name) {
  BackupArchive& a = Archive();
  if (!a.file) return TiltResult::kNotFound;
  const int64_t position = a.file->Tell();
  const std::optional<archive::FoundRecord> found = archive::FindRecord(*a.file, name);
  TiltResult result = TiltResult::kNotFound;
  if (found) {
    const int64_t at = found->recordStart + static_cast<int64_t>(archive::kRecordFixedSize);
    // The mark counts only once it is on the disk; one that may not be is taken back, so
    // that a failed tilt leaves the file in.
    auto put = [&](uint8_t byte) {
      return a.file->Seek(at, dos::SeekFrom::kStart) && a.file->Write(&byte, 1) == 1 &&
             a.file->Sync();
    };
    if (put(archive::kDeletedMark)) {
      result = TiltResult::kOk;
    } else {
      const std::string& stored = found->entry.name;
      const auto first = static_cast<uint8_t>(stored.empty() ? '\0' : stored.front());
      result = put(first) ? TiltResult::kWriteFailed : TiltResult::kUncertain;
    }
  }
  if (position >= 0) a.file->Seek(position, dos::SeekFrom::kStart);
  return result;
}

void SaveDirectoryOfStoppedBackup() {
  BackupArchive& a = Archive();
  if (!a.file || (a.mode != ArchiveMode::kCreatePlain && a.mode != ArchiveMode::kCreatePacked)) {
    return;
  }
  // An empty directory is either written already or has nothing to keep.
  if (a.directory.empty()) return;
  // A failed file was put back to its start; what lies behind is no file's data.
  a.file->Truncate();
  WriteDirectory();
}

}  // namespace zz
