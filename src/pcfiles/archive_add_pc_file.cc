// Adding a PC file to the archive (no space check, no medium change).
#include <memory>
#include <vector>

#include "pcfiles/archive.h"
#include "pcfiles/hc01_stream_codec.h"

namespace zz {

namespace {

// Large pieces: reads and writes of this size go past the streams' buffers.
constexpr size_t kCopyPiece = 64 * 1024;

bool CopyPlain(dos::Stream& source) {
  std::vector<char> piece(kCopyPiece);
  for (;;) {
    const size_t got = source.Read(piece.data(), piece.size());
    if (got > 0 && !WriteArchiveData(piece.data(), got)) return false;
    if (got < piece.size()) return source.AtEnd();
  }
}

}  // namespace

int AddPcFile(std::string_view pcPath, std::string_view name, bool packed) {
  BackupArchive& a = Archive();
  a.lastAddedEntry.reset();
  std::unique_ptr<dos::Stream> source = dos::Files().Open(pcPath, "rt");
  if (!source) return kAddPcFileCannotOpen;
  if (!a.file) return kAddPcFileNotStored;
  StartArchiveFile(name);
  bool stored;
  if (packed) {
    const int rc = PackStream(*source, *a.file);
    // An empty PC file gives an entry of size 0 and no data.
    stored = rc == kPackDone || rc == kPackSourceEmpty;
    a.currentSize = static_cast<uint32_t>(a.file->Tell() - a.startOffset);
  } else {
    stored = CopyPlain(*source);
  }
  if (stored) stored = AddEntry(0) == 0;
  if (!stored) {
    RewindArchiveFile();  // the next file overwrites the partial data
    return kAddPcFileNotStored;
  }
  a.lastAddedEntry = a.directory.size() - 1;
  return kAddPcFileOk;
}

}  // namespace zz
