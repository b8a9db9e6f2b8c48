// Arbitrary bytes as an archive file: reading its directory and looking names up
// must end without a crash, whatever the offsets, sizes and names say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcfiles/archive_directory.h"
#include "platform/dos/testing/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zz::MemoryStream stream(std::vector<uint8_t>(data, data + size));
  std::vector<zz::ArchiveEntry> entries;
  uint32_t offset = 0;
  if (zz::archive::SeekToDirectory(stream, &offset)) {
    const int rc = static_cast<int>(zz::archive::ReadRecords(stream, offset, entries));
    if (rc < 0 || rc > 4) std::abort();
  }
  for (const zz::ArchiveEntry& entry : entries) {
    if (entry.name.size() > zz::archive::kMaxNameLength) std::abort();
    const auto found = zz::archive::FindRecord(stream, entry.name);
    // Every live entry read is found again (perhaps as an earlier one of that name).
    if (!entry.Deleted() && !entry.name.empty() && !found) std::abort();
  }
  zz::archive::FindRecord(stream, "QMX:\\PROG\\A.H");
  return 0;
}
