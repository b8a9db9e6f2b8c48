// Opening and closing the archive file.
#include <string>

#include "console/console.h"
#include "pcfiles/archive.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/archive_undo.h"

namespace zz {

namespace {

const char* StreamMode(uint16_t mode) {
  switch (mode) {
    case kCreatePlain:
    case kCreatePacked:
      return "wb";
    case kReadPlain:
    case kReadPacked:
      return "rb";
    case kCreatedPlain:
    case kCreatedPacked:
      return "w+b";  // read back by ReadDirectory, then written
    default:
      return "r+b";  // update an existing file without truncating it
  }
}

bool WriteHeader(dos::Stream& file, bool packed) {
  const std::string_view magic = packed ? archive::kPackedMagic : archive::kPlainMagic;
  return file.Write(magic) == magic.size() &&
         file.Write(archive::kUnfinishedOffset) == archive::kUnfinishedOffset.size();
}

}  // namespace

OpenArchiveResult OpenArchive(std::string_view path, uint16_t mode) {
  BackupArchive& a = Archive();
  if (!a.created) return OpenArchiveResult::kNoState;
  CloseArchive();
  a.name = std::string(path);
  a.mode = mode;
  // An update that died left its undo record: the archive goes back to how it was.
  if (!archive::RecoverArchive(path)) return OpenArchiveResult::kFailed;
  if (mode == kUpdatePlain || mode == kUpdatePacked) {
    if (!dos::Files().Exists(path)) a.mode = mode == kUpdatePlain ? kCreatedPlain : kCreatedPacked;
  } else if (mode == kUpdateExisting && !dos::Files().Exists(path)) {
    return OpenArchiveResult::kFailed;
  }
  a.file = dos::Files().Open(path, StreamMode(a.mode));
  if (!a.file) return OpenArchiveResult::kFailed;
  a.file->SetBufferSize(archive::kStreamBufferSize);
  a.freeSpace = FreeBytesOnDrive(path);

  switch (a.mode) {
    case kCreatePlain:
    case kCreatedPlain:
    case kCreatePacked:
    case kCreatedPacked: {
      const bool packed = a.mode == kCreatePacked || a.mode == kCreatedPacked;
      // A header that cannot be written is a file that cannot be created; the stub
      // would pass for a damaged archive in every later run.
      if (!WriteHeader(*a.file, packed) || !a.file->Flush()) {
        const bool full = a.file->LastError() == dos::Error::kDiskFull;
        CloseArchive();
        dos::Files().Remove(path);
        return full ? OpenArchiveResult::kMediumFull : OpenArchiveResult::kFailed;
      }
      a.committedDirectoryOffset = archive::kUnfinishedOffsetValue;
      a.freeSpace -= archive::kHeaderSize;
      return OpenArchiveResult::kOk;
    }
    default:
      break;
  }
  if (mode == kReadPlain || a.mode == kUpdatePlain || a.mode == kUpdatePacked) {
    char magic[archive::kMagicSize];
    const size_t got = a.file->Read(magic, sizeof magic);
    const std::string_view seen(magic, got);
    const bool update = a.mode == kUpdatePlain || a.mode == kUpdatePacked;
    if (seen == archive::kPackedMagic) {
      a.mode = update ? kUpdatePacked : kReadPacked;
    } else if (seen == archive::kPlainMagic) {
      a.mode = update ? kUpdatePlain : kReadPlain;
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
  if (!a.file) return true;
  bool undone = true;
  if (a.updateInForce) {
    // Left behind when this fails, the record is played back by the next open.
    undone = archive::PlayBackUndoRecord(a.name, *a.file);
    a.updateInForce = false;
  }
  const bool ok = a.file->Close() && undone;
  a.file.reset();
  return ok;
}

}  // namespace zz
