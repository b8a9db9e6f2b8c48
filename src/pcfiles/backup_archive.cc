#include "pcfiles/backup_archive.h"

#include <algorithm>
#include <optional>
#include <string>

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

bool IsReadMode(ArchiveMode mode) {
  return mode == ArchiveMode::kReadPlain || mode == ArchiveMode::kReadPacked;
}
bool IsCreateMode(ArchiveMode mode) {
  return mode == ArchiveMode::kCreatePlain || mode == ArchiveMode::kCreatePacked;
}
bool IsUpdateMode(ArchiveMode mode) {
  return mode == ArchiveMode::kUpdatePlain || mode == ArchiveMode::kUpdatePacked;
}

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

BackupArchive::BackupArchive(ArchiveOperator& archiveOperator) : operator_(archiveOperator) {}

// A replacement set aside and never decided on stays under its own name, for the next
// run that writes the archive to remove.
BackupArchive::~BackupArchive() { Close(); }

// A replacement closed with a directory on the disk takes the old archive's place, or,
// where the run holds it, waits for the run to put it in force or drop it. One that did
// not reach the disk, or that a run gave up on before its first directory (an empty
// archive), goes at once.
bool BackupArchive::SetReplacementAside(bool closed) {
  if (closed && committedDirectoryOffset_ != archive::kUnfinishedOffsetValue) {
    if (!holdsReplacement_) {
      const std::string replacement = std::move(replacementName_);
      replacementName_.clear();
      replacementLock_.reset();
      return dos::Files().Rename(replacement, name_) && dos::Files().SyncDirectoryOf(name_);
    }
    pendingReplacement_ = std::move(replacementName_);
    replacementName_.clear();
    return true;
  }
  dos::Files().Remove(replacementName_);
  replacementName_.clear();
  replacementLock_.reset();
  return closed;
}

// The lock may have created the file: a failed open leaves nothing that was not there.
OpenArchiveResult BackupArchive::FailOpen(std::string_view path, bool created) {
  if (!replacementName_.empty()) dos::Files().Remove(replacementName_);
  replacementName_.clear();
  replacementLock_.reset();
  lock_.reset();
  if (created) dos::Files().Remove(path);
  return OpenArchiveResult::kFailed;
}

// Opens the new archive beside the old one; false where something else holds the
// name (a directory, say): it is then written in place as before.
bool BackupArchive::OpenReplacement(std::string_view path) {
  const std::string replacement = ReplacementName(path);
  // Locked too, so that the new archive is held from the moment it takes the name.
  dos::Files().LockFile(replacement, dos::LockKind::kExclusive, true, replacementLock_);
  file_ = dos::Files().Open(replacement, StreamMode(mode_));
  if (!file_) {
    replacementLock_.reset();
    return false;
  }
  replacementName_ = replacement;
  // The old archive's successor: whoever could read that one reads this one.
  dos::Files().CopyAccessRights(path, replacement);
  return true;
}

// A header that cannot be written is a file that cannot be created; the stub would
// pass for a damaged archive in every later run.
OpenArchiveResult BackupArchive::WriteNewHeader(std::string_view path, bool replaces,
                                                bool created) {
  const bool packed = mode_ == ArchiveMode::kCreatePacked || mode_ == ArchiveMode::kCreatedPacked;
  if (!WriteHeader(*file_, packed) || !file_->Flush()) {
    const bool full = file_->LastError() == dos::Error::kDiskFull;
    if (replaces) {
      file_.reset();
      FailOpen(path, created);
    } else {
      Close();
      dos::Files().Remove(path);
    }
    return full ? OpenArchiveResult::kMediumFull : OpenArchiveResult::kFailed;
  }
  committedDirectoryOffset_ = archive::kUnfinishedOffsetValue;
  freeSpace_ -= archive::kHeaderSize;
  return OpenArchiveResult::kOk;
}

// Takes the file's kind from its magic: the read and update modes become plain or
// packed as the file is.
OpenArchiveResult BackupArchive::CheckHeader(ArchiveMode asked) {
  if (asked != ArchiveMode::kReadPlain && !IsUpdateMode(mode_)) return OpenArchiveResult::kOk;
  char magic[archive::kMagicSize];
  const size_t got = file_->Read(magic, sizeof magic);
  const std::string_view seen(magic, got);
  const bool update = IsUpdateMode(mode_);
  if (seen == archive::kPackedMagic) {
    mode_ = update ? ArchiveMode::kUpdatePacked : ArchiveMode::kReadPacked;
  } else if (seen == archive::kPlainMagic) {
    mode_ = update ? ArchiveMode::kUpdatePlain : ArchiveMode::kReadPlain;
  } else {
    Close();
    return OpenArchiveResult::kNotArchive;
  }
  return OpenArchiveResult::kOk;
}

OpenArchiveResult BackupArchive::Open(std::string_view path, ArchiveMode mode) {
  Close();
  name_ = std::string(path);
  mode_ = mode;
  const bool reads = IsReadMode(mode);
  const bool existed = dos::Files().Exists(path);
  const bool mayCreate = !reads && mode != ArchiveMode::kUpdateExisting;
  const bool created = mayCreate && !existed;
  // Another run on the same archive would take this run's live undo record for one left
  // by a run that died, and play it back under it; and two writers interleave.
  if (dos::Files().LockFile(path, reads ? dos::LockKind::kShared : dos::LockKind::kExclusive,
                            mayCreate, lock_) == dos::LockResult::kHeldElsewhere) {
    operator_.ReportError(InUseText(path));
    return OpenArchiveResult::kInUse;
  }
  // An update that died left its undo record: the archive goes back to how it was.
  if (!archive::RecoverArchive(path)) return FailOpen(path, created);
  // A replacement left by a run that died is no archive: the old one never lost its name.
  // A run that writes holds the archive's lock alone, so no live run is writing it.
  if (!reads) dos::Files().Remove(ReplacementName(path));
  const bool replaces = existed && IsCreateMode(mode) &&
                        FitsBesideTheOldArchive(path, expectedSize_) && OpenReplacement(path);
  if (IsUpdateMode(mode) && !existed) {
    mode_ = mode == ArchiveMode::kUpdatePlain ? ArchiveMode::kCreatedPlain
                                              : ArchiveMode::kCreatedPacked;
  } else if (mode == ArchiveMode::kUpdateExisting && !existed) {
    return FailOpen(path, created);
  }
  if (!file_) file_ = dos::Files().Open(path, StreamMode(mode_));
  if (!file_) return FailOpen(path, created);
  file_->SetBufferSize(archive::kStreamBufferSize);
  freeSpace_ = FreeBytesOnDrive(path);
  switch (mode_) {
    case ArchiveMode::kCreatePlain:
    case ArchiveMode::kCreatedPlain:
    case ArchiveMode::kCreatePacked:
    case ArchiveMode::kCreatedPacked: return WriteNewHeader(path, replaces, created);
    default:
      return CheckHeader(mode);
  }
}

bool BackupArchive::Close() {
  readIndex_.reset();
  if (!file_) {
    lock_.reset();
    return true;
  }
  bool undone = true;
  if (updateInForce_) {
    // Left behind when this fails, the record is played back by the next open.
    undone = archive::PlayBackUndoRecord(name_, *file_);
    updateInForce_ = false;
  }
  bool ok = file_->Close() && undone;
  file_.reset();
  if (!replacementName_.empty()) ok = SetReplacementAside(ok);
  // A replacement set aside keeps both locks until it is put in force or dropped.
  if (pendingReplacement_.empty()) {
    replacementLock_.reset();
    lock_.reset();
  }
  return ok;
}

bool BackupArchive::Packed() const {
  switch (mode_) {
    case ArchiveMode::kCreatePacked:
    case ArchiveMode::kReadPacked:
    case ArchiveMode::kUpdatePacked:
    case ArchiveMode::kCreatedPacked: return true;
    default:
      return false;
  }
}

void BackupArchive::SetBufferSize(size_t bytes) {
  if (file_) file_->SetBufferSize(bytes);
}

std::optional<ArchiveShape> BackupArchive::CurrentShape() {
  if (!file_) return std::nullopt;
  ArchiveShape shape;
  shape.position = file_->Tell();
  const std::optional<uint32_t> offset = archive::ReadDirectoryOffset(*file_);
  const bool measured = offset && file_->Seek(0, dos::SeekFrom::kEnd);
  shape.length = file_->Tell();
  if (!file_->Seek(shape.position, dos::SeekFrom::kStart) || !measured) return std::nullopt;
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

size_t BackupArchive::Read(void* buffer, size_t size) {
  return file_ ? file_->Read(buffer, size) : 0;
}

}  // namespace zz
