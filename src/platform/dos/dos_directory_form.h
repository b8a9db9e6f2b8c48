// Host directories as DOS names them: the drive letter whose root holds the directory,
// then its path below that root with backslashes ("D:\PROG\OLD" for /srv/d/PROG/OLD
// where D: is /srv/d).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/drive_table.h"

namespace zz::dos {

// "D:" followed by `rest`, for drive 1 = A:.
std::string DriveLetterForm(int drive, std::string_view rest);

// `hostDir` (absolute) in the DOS form of `drive`, when the drive's root holds it.
std::optional<std::string> DosFormOnDrive(const DriveTable& drives, int drive,
                                          const std::string& hostDir);

// `hostDir` on the drive whose root holds it most closely; none when no drive holds it.
std::optional<std::string> ClosestDosFormOf(const DriveTable& drives, const std::string& hostDir);

}  // namespace zz::dos
