// Free space on the PC's drives.
#include "console/console.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// A drive without a medium (or no such drive) has no room: the caller then refuses to
// write there rather than run out of space midway.
uint32_t FreeBytes(int drive) { return dos::Files().FreeBytes(drive).value_or(0); }

}  // namespace

int CheckDiskSpace(int drive, uint32_t needed, int32_t& difference) {
  if (drive == 1 || drive == 2) return 0;  // floppies: the archive asks for more media
  difference = static_cast<int32_t>(FreeBytes(drive) - needed);
  return difference <= 0 ? 1 : 0;
}

uint32_t FreeBytesOnDrive(std::string_view path) { return FreeBytes(dos::DriveOfPath(path)); }

}  // namespace zz
