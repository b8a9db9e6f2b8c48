// Adding a PC file to the archive (no space check, no medium change).
#include <memory>
#include <optional>
#include <vector>

#include "codec/hc01_stream_codec.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/binary_file_names.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// Large pieces: reads and writes of this size go past the streams' buffers.
constexpr size_t kCopyPiece = 64 * 1024;

bool CopyPlain(dos::Stream& source, ArchiveFile& file) {
  std::vector<char> piece(kCopyPiece);
  for (;;) {
    const size_t got = source.Read(piece.data(), piece.size());
    if (got > 0 && !file.Append(piece.data(), got)) return false;
    if (got < piece.size()) return source.AtEnd();
  }
}

}  // namespace

uint64_t BackupArchive::DirectoryBytesWith(std::string_view name) {
  return name.size() + archive::kRecordOverhead + nameIndex_.RecordBytes(directory_);
}

AddPcFileResult BackupArchive::AddPcFile(std::string_view pcPath, std::string_view name, bool packed) {
  lastAddedEntry_.reset();
  // Text loses its CR before each LF; a file the control keeps as it is goes in byte
  // for byte, as the extract gives it back and the restore sends it.
  std::unique_ptr<dos::Stream> source =
      dos::Files().Open(pcPath, IsBinaryControlPath(name) ? "rb" : "rt");
  if (!source) return AddPcFileResult::kCannotOpen;
  if (!file_) return AddPcFileResult::kNotStored;
  // The archive as its own source would be read while it grows: a copy that chases its
  // own end up to the archive's size limit.
  const std::optional<dos::FileIdentity> identity = source->Identity();
  if (identity && identity == file_->Identity()) return AddPcFileResult::kIsTheArchive;
  ArchiveFile file = BeginFile(name);
  bool stored;
  if (packed) {
    const hc01::PackResult rc = hc01::PackStream(*source, *file_, &packer_);
    // An empty PC file gives an entry of size 0 and no data.
    stored = rc == hc01::PackResult::kDone || rc == hc01::PackResult::kSourceEmpty;
    currentSize_ = static_cast<uint32_t>(file_->Tell() - startOffset_);
  } else {
    stored = CopyPlain(*source, file);
  }
  // Stored means on its way to the disk: a full medium shows here, for this file.
  if (stored) stored = file_->Flush();
  const int64_t end = file_->Tell();
  const bool fits = end >= 0 && static_cast<uint64_t>(end) + DirectoryBytesWith(name) <=
                                    archive::kMaxArchiveSize;
  if (stored && fits) stored = file.Finish(EntryEnd::kEndsHere) == EntryAdd::kAdded;
  if (!stored || !fits) {
    file.Rewind();  // the next file overwrites the partial data
    return fits ? AddPcFileResult::kNotStored : AddPcFileResult::kTooLarge;
  }
  lastAddedEntry_ = directory_.size() - 1;
  return AddPcFileResult::kOk;
}

}  // namespace zz
