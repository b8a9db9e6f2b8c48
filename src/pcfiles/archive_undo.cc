/*
 * Copies an archive's bytes from its directory offset to its end into a side file, and writes them
 * back when an update did not finish. SaveUndoRecord builds the record in memory, writes it and
 * syncs its name; PlayBackUndoRecord reads it through ReadUndoRecord, which yields nothing unless
 * size, magic and hash agree, and passes it to PlayBack. The record is dropped only after the old
 * bytes are synced, so an interrupted restore can be run again. What links these calls is the file
 * that UndoRecordName names, not anything held in memory.
 */
#include "pcfiles/archive_undo.h"

#include <memory>
#include <optional>
#include <vector>

#include "charset/ascii_case.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/file_extension.h"

namespace zz::archive {

namespace {

constexpr std::string_view kUndoMagic = "ZZUNDO01";
// 24 bytes: the magic at 0, the length at 8, the offset field at 16 and n at 20. The directory
// starts at 24; the trailing hash is not counted here.
constexpr size_t kFixedPart = 8 + 8 + 4 + 4;

void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

uint64_t GetLe(std::string_view in, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    // Without the step through uint8_t, a byte such as 0x80 would be sign-extended where char is
    // signed and set all higher bits.
    value |= static_cast<uint64_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
  }
  return value;
}

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

struct UndoRecord {
  int64_t length = 0;
  // Kept as raw bytes, so PlayBack can write them back without converting.
  std::string offsetField;  // 4 bytes
  std::string directory;
};

// The record in the file, when it is whole and checks out.
std::optional<UndoRecord> ReadUndoRecord(std::string_view archivePath) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(UndoRecordName(archivePath), "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char piece[4096];
  for (size_t got; (got = file->Read(piece, sizeof piece)) > 0;) bytes.append(piece, got);
  // 32 bytes is a record with an empty directory; anything shorter would make the fixed-offset
  // reads below run past the end.
  if (bytes.size() < kFixedPart + 8 || bytes.compare(0, kUndoMagic.size(), kUndoMagic) != 0) {
    return std::nullopt;
  }
  const size_t n = GetLe(bytes, 20, 4);
  // Must match exactly: n = 100 needs 132 bytes. This also keeps the hash read and the substr
  // calls within bounds.
  if (bytes.size() != kFixedPart + n + 8) return std::nullopt;
  if (GetLe(bytes, kFixedPart + n, 8) != Fnv1a(std::string_view(bytes).substr(0, kFixedPart + n))) {
    return std::nullopt;
  }
  UndoRecord record;
  record.length = static_cast<int64_t>(GetLe(bytes, 8, 8));
  record.offsetField = bytes.substr(16, 4);
  record.directory = bytes.substr(kFixedPart, n);
  return record;
}

bool PlayBack(dos::Stream& archive, const UndoRecord& record) {
  // A length of 1000 with a 200-byte directory gives 800, the offset the bytes were saved from.
  const int64_t directoryStart = record.length - static_cast<int64_t>(record.directory.size());
  return archive.Seek(directoryStart, dos::SeekFrom::kStart) &&
         archive.Write(record.directory) == record.directory.size() &&
         archive.Seek(record.length, dos::SeekFrom::kStart) && archive.Truncate() &&
         archive.Seek(kDirectoryOffsetPosition, dos::SeekFrom::kStart) &&
         archive.Write(record.offsetField) == record.offsetField.size() && archive.Sync();
}

}  // namespace

std::string UndoRecordName(std::string_view archivePath) {
  std::string name = ReplaceExtension(archivePath, ".UND");
  // An archive that itself ends in .UND would otherwise be overwritten by its own record.
  if (EqualIgnoringAsciiCase(name, archivePath)) name = ReplaceExtension(archivePath, ".UN_");
  return name;
}

bool SaveUndoRecord(std::string_view archivePath, dos::Stream& archive,
                    uint32_t directoryOffset, int64_t length) {
  UndoRecord record;
  record.length = length;
  std::string bytes(kUndoMagic);
  PutLe(bytes, static_cast<uint64_t>(length), 8);
  PutLe(bytes, directoryOffset, 4);
  // An offset past the end leaves nothing to save, yet the field written above keeps the original
  // value for the header.
  const int64_t start = directoryOffset <= length ? directoryOffset : length;
  std::string directory(static_cast<size_t>(length - start), '\0');
  if (!archive.Seek(start, dos::SeekFrom::kStart) ||
      archive.Read(directory.data(), directory.size()) != directory.size()) {
    return false;
  }
  PutLe(bytes, directory.size(), 4);
  bytes += directory;
  // The argument is hashed before PutLe appends, so the hash covers everything but itself.
  PutLe(bytes, Fnv1a(bytes), 8);
  std::unique_ptr<dos::Stream> file = dos::Files().Open(UndoRecordName(archivePath), "wb");
  if (!file) return false;
  // Close syncs, and the directory sync makes the record's name durable: the record is
  // on the disk before the archive changes.
  const bool saved = file->Write(bytes) == bytes.size() && file->Close() &&
                     dos::Files().SyncDirectoryOf(UndoRecordName(archivePath));
  if (!saved) dos::Files().Remove(UndoRecordName(archivePath));
  return saved;
}

bool PlayBackUndoRecord(std::string_view archivePath, dos::Stream& archive) {
  const std::optional<UndoRecord> record = ReadUndoRecord(archivePath);
  // A record that is not whole was being written: the archive was not touched yet.
  if (record && !PlayBack(archive, *record)) return false;
  return DropUndoRecord(archivePath);
}

bool RecoverArchive(std::string_view archivePath) {
  if (!dos::Files().Exists(UndoRecordName(archivePath))) return true;
  std::unique_ptr<dos::Stream> archive = dos::Files().Open(archivePath, "r+b");
  // With the archive gone there is nothing to restore and the record is dropped; if it exists but
  // cannot be opened, the record is kept.
  if (!archive) return !dos::Files().Exists(archivePath) && DropUndoRecord(archivePath);
  const bool recovered = PlayBackUndoRecord(archivePath, *archive);
  // Close comes first so that it runs even when playback failed.
  return archive->Close() && recovered;
}

bool DropUndoRecord(std::string_view archivePath) {
  const std::string name = UndoRecordName(archivePath);
  // Synced, so that a power loss cannot bring back a record that would undo a finished
  // update at the next open.
  return (dos::Files().Remove(name) || !dos::Files().Exists(name)) &&
         dos::Files().SyncDirectoryOf(name);
}

}  // namespace zz::archive
