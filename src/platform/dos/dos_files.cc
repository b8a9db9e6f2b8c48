#include "platform/dos/dos_files.h"

#include "platform/dos/host_file_system.h"
#include "platform/dos/path_resolver.h"

namespace zz::dos {

InstallSlot<FileSystem>& FileSystemSlot() {
  static InstallSlot<FileSystem> slot(&TheHostFileSystem);
  return slot;
}

int DriveOfPath(std::string_view path) {
  int drive = DrivePrefix(path);
  if (drive == 0) return Files().CurrentDrive();
  return drive > 0 ? drive : 0;  // no letter before the colon: no drive at all
}

}  // namespace zz::dos
