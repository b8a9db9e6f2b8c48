// Arbitrary bytes as an archive file: reading its directory, looking names up and
// checking the whole archive (as two media, so that a continuation is followed) must
// end without a crash, whatever the offsets, sizes and names say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "operations/archive_check.h"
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

  size_t problems = 0;
  zz::ArchiveCheck check([&](zz::ArchiveCheck::Severity, std::string_view,
                             const std::string&) { ++problems; },
                         [](std::string_view) { return false; });
  if (check.CheckMedium(stream, 1) == zz::ArchiveCheck::Medium::kContinues) {
    check.CheckMedium(stream, 2);
  }
  check.Finish();
  for (const zz::CheckedFile& file : check.Files()) {
    // A file found wanting is always reported.
    if (file.damaged && problems == 0) std::abort();
  }
  return 0;
}
