#include "pcfiles/disk_space.h"

#include <algorithm>
#include <cstdint>

#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// A drive without a medium (or no such drive) has no room: the caller then refuses to
// write there rather than run out of space midway.
uint32_t FreeBytes(int drive) { return dos::Files().FreeBytes(drive).value_or(0); }

}  // namespace

SpaceCheck CheckDiskSpace(int drive, uint32_t needed, int32_t& difference, std::string_view path) {
  // Floppies: the archive asks for more media.
  if (dos::IsFloppyDrive(drive)) return SpaceCheck::kEnough;
  // The file system that will hold the file is asked when the file is named: a drive's
  // directories may lie on other mounts than its root.
  const uint32_t free = path.empty() ? FreeBytes(drive) : FreeBytesOnDrive(path);
  // Taken wider than 32 bits: a need above 2 GiB must not wrap round into "enough".
  int64_t wide = static_cast<int64_t>(free) - needed;
  difference = static_cast<int32_t>(std::max<int64_t>(wide, INT32_MIN));
  return wide <= 0 ? SpaceCheck::kNotEnough : SpaceCheck::kEnough;
}

// Asked of the file system that holds the path, which need not be the drive's root.
uint32_t FreeBytesOnDrive(std::string_view path) {
  return dos::Files().FreeBytesFor(path).value_or(0);
}

}  // namespace zz
