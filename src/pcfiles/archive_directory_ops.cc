// The archive directory: in memory, on the file, lookups and deletion marks.
#include <new>

#include "pcfiles/archive.h"
#include "pcfiles/archive_format.h"

namespace zz {

int ReadDirectory() {
  BackupArchive& a = Archive();
  if (a.mode == kCreatedPlain || a.mode == kCreatedPacked) return archive::kDirectoryComplete;
  if (!a.file) return archive::kDirectoryDamaged;
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*a.file);
  if (!offset || *offset < archive::kHeaderSize) return archive::kDirectoryDamaged;
  if (!a.file->Seek(0, dos::SeekFrom::kEnd)) return archive::kDirectoryDamaged;
  const int64_t end = a.file->Tell();
  if (*offset > end) {
    // Never finished ("0000"): no entries. Update modes write behind all that is
    // there rather than at the bogus offset, so nothing in the file is overwritten
    // and no gap of hundreds of megabytes appears.
    return archive::kDirectoryComplete;
  }
  if (!a.file->Seek(*offset, dos::SeekFrom::kStart)) return archive::kDirectoryDamaged;
  return archive::ReadRecords(*a.file, *offset, a.directory);
}

int AddEntry(uint16_t continuedFlag) {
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
    return 1;
  }
  a.directorySize += static_cast<uint32_t>(a.directory.back().name.size() +
                                           archive::kRecordOverhead);
  return 0;
}

int MarkEntryReplaced(std::string_view name) {
  BackupArchive& a = Archive();
  // The new copy replaces, it is not replaced.
  const std::optional<size_t> older = a.nameIndex.FirstLive(a.directory, name, a.lastAddedEntry);
  if (!older) return 1;
  a.directory[*older].name[0] = static_cast<char>(archive::kDeletedMark);
  return 0;
}

int WriteDirectory() {
  BackupArchive& a = Archive();
  if (!a.file) return 1;
  const int64_t end = a.file->Tell();
  bool ok = end >= archive::kHeaderSize;
  for (const ArchiveEntry& entry : a.directory) {
    if (!ok) break;
    ok = archive::WriteRecord(*a.file, entry);
  }
  a.directory.clear();
  a.nameIndex.Clear();
  a.lastAddedEntry.reset();
  if (!ok) return 1;
  const int64_t directoryEnd = a.file->Tell();
  // Flushed here, so that a full disk is reported now and not lost at close.
  ok = archive::WriteDirectoryOffset(*a.file, static_cast<uint32_t>(end)) &&
       a.file->Seek(directoryEnd, dos::SeekFrom::kStart) && a.file->Flush();
  return ok ? 0 : 1;
}

int FindEntry(std::string_view name, uint32_t& size, uint16_t& continuedFlag) {
  BackupArchive& a = Archive();
  if (!a.file) return 1;
  const std::optional<archive::FoundRecord> found = archive::FindRecord(*a.file, name);
  if (!found) return 1;
  size = found->entry.size;
  continuedFlag = found->entry.continuedFlag;
  if (found->entry.dataOffset == 0) return 1;
  return a.file->Seek(found->entry.dataOffset, dos::SeekFrom::kStart) ? 0 : 1;
}

int TiltEntry(std::string_view name) {
  BackupArchive& a = Archive();
  if (!a.file) return kTiltNotFound;
  const int64_t position = a.file->Tell();
  const std::optional<archive::FoundRecord> found = archive::FindRecord(*a.file, name);
  int result = kTiltNotFound;
  if (found) {
    const uint8_t mark = archive::kDeletedMark;
    const bool written =
        a.file->Seek(found->recordStart + static_cast<int64_t>(archive::kRecordFixedSize),
                     dos::SeekFrom::kStart) &&
        a.file->Write(&mark, 1) == 1 && a.file->Flush();
    result = written ? kTiltOk : kTiltWriteFailed;
  }
  if (position >= 0) a.file->Seek(position, dos::SeekFrom::kStart);
  return result;
}

}  // namespace zz
