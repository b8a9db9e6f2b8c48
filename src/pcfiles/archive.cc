#include "pcfiles/archive.h"

#include <algorithm>
#include <optional>
#include <string>

#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/archive_undo.h"
#include "pcfiles/disk_space.h"

namespace zz {

namespace {

const char* StreamMode(ArchiveMode mode) {
  switch (mode) {
    case ArchiveMode::kCreatePlain:
    case ArchiveMode::kCreatePacked: return "wb";
    case ArchiveMode::kReadPlain:
    case ArchiveMode::kReadPacked: return "rb";
    case ArchiveMode::kCreatedPlain:
    case ArchiveMode::kCreatedPacked: return "w+b";  // read back by ReadDirectory, then written
    default:
      return "r+b";  // update an existing file without truncating it
  }
}

// The offset field starts out as the unfinished mark, so until a directory is written a reader is
// sent far past the end and finds no records.
bool WriteHeader(dos::Stream& file, bool packed) {
  const std::string_view magic = packed ? archive::kPackedMagic : archive::kPlainMagic;
  return file.Write(magic) == magic.size() &&
         file.Write(archive::kUnfinishedOffset) == archive::kUnfinishedOffset.size();
}

// The name a new archive is written under while the old one keeps its name.
std::string ReplacementName(std::string_view path) { return std::string(path) + ".PART"; }

std::string InUseText(std::string_view path) {
  return std::string(path) + " wird von einem anderen Lauf des Programms benutzt";
}

std::optional<int64_t> FileLength(std::string_view path) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(path, "rb");
  if (!file || !file->Seek(0, dos::SeekFrom::kEnd)) return std::nullopt;
  const int64_t length = file->Tell();
  return length >= 0 ? std::optional<int64_t>(length) : std::nullopt;
}

// The old archive is kept until the new one is whole where the new one fits beside it
// with room to spare; a floppy holds one archive, and a tight disk is written in place
// as it always was, the old archive's room going to the new one. The scan's estimate
// leaves out the directory, so half as much again is asked for.
bool FitsBesideTheOldArchive(std::string_view path, uint32_t expectedSize) {
  if (dos::IsFloppyDrive(dos::DriveOfPath(path))) return false;
  // A link or a second name would be cut off from the new archive by the rename.
  if (!dos::Files().IsSoleName(path)) return false;
  return RoomMissingBesideTheArchive(path, expectedSize) == 0;
}

}  // namespace

uint64_t RoomMissingBesideTheArchive(std::string_view path, uint32_t expectedSize) {
  const std::optional<int64_t> oldLength = FileLength(path);
  if (!oldLength) return 0;
  const int64_t likely = std::max<int64_t>(expectedSize, *oldLength);
  constexpr int64_t kSpare = 1024 * 1024;
  const int64_t needed = likely + likely / 2 + kSpare;
  const int64_t free = FreeBytesOnDrive(path);
  return free >= needed ? 0 : static_cast<uint64_t>(needed - free);
}

namespace {

// A replacement closed with a directory on the disk takes the old archive's place, or,
// where the run holds it (archive_replacement.h), waits for the run to put it in force or
// drop it. One that did not reach the disk, or that a run gave up on before its first
// directory (an empty archive), goes at once.
bool SetReplacementAside(BackupArchive& a, bool closed) {
  if (closed && a.committedDirectoryOffset != archive::kUnfinishedOffsetValue) {
    if (!a.holdsReplacement) {
      const std::string replacement = std::move(a.replacementName);
      a.replacementName.clear();
      a.replacementLock.reset();
      return dos::Files().Rename(replacement, a.name) && dos::Files().SyncDirectoryOf(a.name);
    }
    a.pendingReplacement = std::move(a.replacementName);
    a.replacementName.clear();
    return true;
  }
  dos::Files().Remove(a.replacementName);
  a.replacementName.clear();
  a.replacementLock.reset();
  return closed;
}

}  // namespace

OpenArchiveResult OpenArchive(std::string_view path, ArchiveMode mode) {
  BackupArchive& a = Archive();
  if (!a.created) return OpenArchiveResult::kNoState;
  CloseArchive();
  a.name = std::string(path);
  a.mode = mode;
  const bool reads = mode == ArchiveMode::kReadPlain || mode == ArchiveMode::kReadPacked;
  const bool existed = dos::Files().Exists(path);
  const bool mayCreate = !reads && mode != ArchiveMode::kUpdateExisting;
  // Another run on the same archive would take this run's live undo record for one left
  // by a run that died, and play it back under it; and two writers interleave.
  if (dos::Files().LockFile(path, reads ? dos::LockKind::kShared : dos::LockKind::kExclusive,
                            mayCreate, a.lock) == dos::LockResult::kHeldElsewhere) {
    a.archiveOperator->ReportError(InUseText(path));
    return OpenArchiveResult::kInUse;
  }
  // The lock may have created the file: a failed open leaves nothing that was not there.
  auto failOpen = [&a, path, created = mayCreate && !existed] {
    if (!a.replacementName.empty()) dos::Files().Remove(a.replacementName);
    a.replacementName.clear();
    a.replacementLock.reset();
    a.lock.reset();
    if (created) dos::Files().Remove(path);
    return OpenArchiveResult::kFailed;
  };
  // An update that died left its undo record: the archive goes back to how it was.
  if (!archive::RecoverArchive(path)) return failOpen();
  // A replacement left by a run that died is no archive: the old one never lost its name.
  // A run that writes holds the archive's lock alone, so no live run is writing it.
  const std::string replacement = ReplacementName(path);
  if (!reads) dos::Files().Remove(replacement);
  bool replaces = existed &&
                  (mode == ArchiveMode::kCreatePlain || mode == ArchiveMode::kCreatePacked) &&
                  FitsBesideTheOldArchive(path, a.expectedSize);
  if (replaces) {
    // Locked too, so that the new archive is held from the moment it takes the name.
    dos::Files().LockFile(replacement, dos::LockKind::kExclusive, true, a.replacementLock);
    a.file = dos::Files().Open(replacement, StreamMode(a.mode));
    if (a.file) {
      a.replacementName = replacement;
      // The old archive's successor: whoever could read that one reads this one.
      dos::Files().CopyAccessRights(path, replacement);
    } else {
      // Something else holds the name (a directory, say): written in place as before.
      a.replacementLock.reset();
      replaces = false;
    }
  }
  if (mode == ArchiveMode::kUpdatePlain || mode == ArchiveMode::kUpdatePacked) {
    if (!existed) {
      a.mode = mode == ArchiveMode::kUpdatePlain ? ArchiveMode::kCreatedPlain
                                                 : ArchiveMode::kCreatedPacked;
    }
  } else if (mode == ArchiveMode::kUpdateExisting && !existed) {
    return failOpen();
  }
  if (!a.file) a.file = dos::Files().Open(path, StreamMode(a.mode));
  if (!a.file) return failOpen();
  a.file->SetBufferSize(archive::kStreamBufferSize);
  a.freeSpace = FreeBytesOnDrive(path);

  switch (a.mode) {
    case ArchiveMode::kCreatePlain:
    case ArchiveMode::kCreatedPlain:
    case ArchiveMode::kCreatePacked:
    case ArchiveMode::kCreatedPacked: {
      const bool packed =
          a.mode == ArchiveMode::kCreatePacked || a.mode == ArchiveMode::kCreatedPacked;
      // A header that cannot be written is a file that cannot be created; the stub
      // would pass for a damaged archive in every later run.
      if (!WriteHeader(*a.file, packed) || !a.file->Flush()) {
        const bool full = a.file->LastError() == dos::Error::kDiskFull;
        if (replaces) {
          a.file.reset();
          failOpen();
        } else {
          CloseArchive();
          dos::Files().Remove(path);
        }
        return full ? OpenArchiveResult::kMediumFull : OpenArchiveResult::kFailed;
      }
      a.committedDirectoryOffset = archive::kUnfinishedOffsetValue;
      a.freeSpace -= archive::kHeaderSize;
      return OpenArchiveResult::kOk;
    }
    default:
      break;
  }
  if (mode == ArchiveMode::kReadPlain || a.mode == ArchiveMode::kUpdatePlain ||
      a.mode == ArchiveMode::kUpdatePacked) {
    char magic[archive::kMagicSize];
    const size_t got = a.file->Read(magic, sizeof magic);
    const std::string_view seen(magic, got);
    const bool update = a.mode == ArchiveMode::kUpdatePlain || a.mode == ArchiveMode::kUpdatePacked;
    if (seen == archive::kPackedMagic) {
      a.mode = update ? ArchiveMode::kUpdatePacked : ArchiveMode::kReadPacked;
    } else if (seen == archive::kPlainMagic) {
      a.mode = update ? ArchiveMode::kUpdatePlain : ArchiveMode::kReadPlain;
    } else {
      CloseArchive();
      return OpenArchiveResult::kNotArchive;
    }
  }
  return OpenArchiveResult::kOk;
}

bool CloseArchive() {
  BackupArchive& a = Archive();
  a.readIndex.reset();
  if (!a.file) {
    a.lock.reset();
    return true;
  }
  bool undone = true;
  if (a.updateInForce) {
    // Left behind when this fails, the record is played back by the next open.
    undone = archive::PlayBackUndoRecord(a.name, *a.file);
    a.updateInForce = false;
  }
  bool ok = a.file->Close() && undone;
  a.file.reset();
  if (!a.replacementName.empty()) ok = SetReplacementAside(a, ok);
  // A replacement set aside keeps both locks until it is put in force or dropped.
  if (a.pendingReplacement.empty()) {
    a.replacementLock.reset();
    a.lock.reset();
  }
  return ok;
}

void CreateArchiveState(ArchiveOperator& archiveOperator) {
  BackupArchive& a = Archive();
  CloseArchive();
  a = BackupArchive{};
  a.created = true;
  a.archiveOperator = &archiveOperator;
}

ArchiveMode GetArchiveMode() { return Archive().mode; }

// kUpdateExisting falls under the default and answers false whatever the file holds, because
// OpenArchive does not look at the magic for it.
bool ArchivePacked() {
  switch (Archive().mode) {
    case ArchiveMode::kCreatePacked:
    case ArchiveMode::kReadPacked:
    case ArchiveMode::kUpdatePacked:
    case ArchiveMode::kCreatedPacked: return true;
    default:
      return false;
  }
}

uint32_t CurrentFileSize() { return Archive().currentSize; }
uint32_t StoredDataSize() { return Archive().storedSize; }

void StartArchiveFile(std::string_view name) {
  BackupArchive& a = Archive();
  a.startOffset = a.file ? static_cast<uint32_t>(a.file->Tell()) : 0;
  a.currentSize = 0;
  a.currentName = std::string(name);
}

// A short write is not counted in the size, though the position may have moved; RewindArchiveFile
// or CutArchiveFile brings it back.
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
  // Truncate cuts at the current position, so the seek has to succeed first.
  return RewindArchiveFile() && a.file->Truncate();
}

std::optional<ArchiveShape> CurrentArchiveShape() {
  BackupArchive& a = Archive();
  if (!a.file) return std::nullopt;
  ArchiveShape shape;
  shape.position = a.file->Tell();
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*a.file);
  const bool measured = offset && a.file->Seek(0, dos::SeekFrom::kEnd);
  shape.length = a.file->Tell();
  // The seek back stands first in the condition, so the position is restored even when measuring
  // failed.
  if (!a.file->Seek(shape.position, dos::SeekFrom::kStart) || !measured) return std::nullopt;
  shape.directoryOffset = *offset;
  return shape;
}

std::optional<ArchiveShape> ArchiveFileShape(std::string_view path) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(path, "rb");
  if (!file) return std::nullopt;
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*file);
  if (!offset || !file->Seek(0, dos::SeekFrom::kEnd)) return std::nullopt;
  ArchiveShape shape;
  shape.length = file->Tell();
  shape.directoryOffset = *offset;
  return shape.length >= 0 ? std::optional<ArchiveShape>(shape) : std::nullopt;
}

// Zero means either the end of the file or that no archive is open.
size_t ReadArchiveData(void* buffer, size_t size) {
  BackupArchive& a = Archive();
  return a.file ? a.file->Read(buffer, size) : 0;
}

}  // namespace zz
