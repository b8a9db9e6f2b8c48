/*
 * Turns directory records into bytes and back on a plain stream, and finds the directory through
 * the offset field in the header. ReadRecord is the base of both ReadRecords, which collects
 * entries until the end or the first trouble, and FindRecord, which looks for one live name. All
 * of them work from the stream's current position and move it, so callers have to mind where it
 * stands afterwards.
 */
#include "pcfiles/archive_directory.h"

#include <new>

namespace zz::archive {

namespace {

// Lowest byte first. The top byte is widened to unsigned before the shift, because 0x80 or more
// shifted by 24 does not fit a signed int.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

RecordRead ReadRecord(dos::Stream& stream, ArchiveEntry& entry) {
  uint8_t fixed[kRecordFixedSize];
  // One to three stray bytes behind the last record are no record: the end.
  if (stream.Read(fixed, 4) < 4) return RecordRead::kEnd;
  if (stream.Read(fixed + 4, 6) < 6) return RecordRead::kCutShort;
  entry.dataOffset = U32(fixed);
  entry.size = U32(fixed + 4);
  entry.continuedFlag = static_cast<uint16_t>(fixed[8] | (fixed[9] << 8));
  entry.name.clear();
  bool tooLong = false;
  for (;;) {
    const int c = stream.ReadChar();
    if (c < 0) return RecordRead::kNameCut;
    if (c == 0) break;
    if (entry.name.size() < kMaxNameLength) {
      entry.name.push_back(static_cast<char>(c));
    } else {
      // Reading goes on to the NUL, so the stream stands at the next record and a search can
      // continue.
      tooLong = true;
    }
  }
  return tooLong ? RecordRead::kNameTooLong : RecordRead::kRecord;
}

bool WriteRecord(dos::Stream& stream, const ArchiveEntry& entry) {
  uint8_t fixed[kRecordFixedSize];
  PutU32(fixed, entry.dataOffset);
  PutU32(fixed + 4, entry.size);
  fixed[8] = static_cast<uint8_t>(entry.continuedFlag);
  fixed[9] = static_cast<uint8_t>(entry.continuedFlag >> 8);
  if (stream.Write(fixed, sizeof fixed) != sizeof fixed) return false;
  // The closing NUL is written with the name: a 6-character name makes a record of 10 + 7 = 17
  // bytes. Nothing is cut here, so a name above the limit would read back as kNameTooLong.
  return stream.Write(entry.name.c_str(), entry.name.size() + 1) == entry.name.size() + 1;
}

std::optional<uint32_t> ReadDirectoryOffset(dos::Stream& stream) {
  uint8_t raw[4];
  if (!stream.Seek(kDirectoryOffsetPosition, dos::SeekFrom::kStart)) return std::nullopt;
  if (stream.Read(raw, sizeof raw) != sizeof raw) return std::nullopt;
  return U32(raw);
}

bool WriteDirectoryOffset(dos::Stream& stream, uint32_t offset) {
  uint8_t raw[4];
  PutU32(raw, offset);
  return stream.Seek(kDirectoryOffsetPosition, dos::SeekFrom::kStart) &&
         stream.Write(raw, sizeof raw) == sizeof raw;
}

bool SeekToDirectory(dos::Stream& stream, uint32_t* offset) {
  const std::optional<uint32_t> at = ReadDirectoryOffset(stream);
  if (!at || *at < kHeaderSize) return false;
  if (offset) *offset = *at;
  // An unfinished archive ("0000") points far past its end: reads there find nothing.
  return stream.Seek(*at, dos::SeekFrom::kStart);
}

// The stream must already stand at the directory; directoryOffset serves only to return there at
// the end, where new data can then overwrite the old directory.
DirectoryResult ReadRecords(dos::Stream& stream, uint32_t directoryOffset,
                            std::vector<ArchiveEntry>& entries) {
  for (;;) {
    ArchiveEntry entry;
    switch (ReadRecord(stream, entry)) {
      case RecordRead::kEnd:
        stream.Seek(directoryOffset, dos::SeekFrom::kStart);
        return DirectoryResult::kComplete;
      case RecordRead::kCutShort:
      case RecordRead::kNameTooLong: return DirectoryResult::kDamaged;
      case RecordRead::kNameCut: return DirectoryResult::kNameCut;
      case RecordRead::kRecord:
        break;
    }
    try {
      entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      return DirectoryResult::kNoMemory;
    }
    // Asks the stored entry, as the local one has been moved from. The continued entry itself
    // stays in the list.
    if (entries.back().continuedFlag != 0) return DirectoryResult::kContinued;
  }
}

std::optional<FoundRecord> FindRecord(dos::Stream& stream, std::string_view name) {
  if (!SeekToDirectory(stream)) return std::nullopt;
  for (;;) {
    FoundRecord found;
    // Noted before the read moves the stream on, so that a caller can go back to this record.
    found.recordStart = stream.Tell();
    switch (ReadRecord(stream, found.entry)) {
      case RecordRead::kRecord:
        // Entries that are no longer live are passed over, and unlike ReadRecords the search does
        // not stop at a continued entry.
        if (found.entry.LiveAndNamed(name)) return found;
        break;
      case RecordRead::kNameTooLong:
        break;  // never a name the program asks for
      default:
        return std::nullopt;
    }
  }
}

}  // namespace zz::archive
