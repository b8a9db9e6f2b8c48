// DOS path -> host path.
//
// A drive prefix picks the drive's host root; without one the current drive is meant.
// A path that starts with a separator is taken from the drive's root, any other from
// the drive's current directory (the host's for the current drive). '\' and '/' both
// separate. Every component that exists is looked up whatever its case (an exact match
// wins); the first one that does not exist and all after it keep their spelling. ".."
// never climbs above the drive's root, and trailing dots of a name are dropped, as DOS
// drops them.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_table.h"

namespace zz::dos {

struct DriveContext {
  const DriveTable& drives;
  int currentDrive;  // 1 = A:
  // Host directories remembered for drives that are not current; empty means the root.
  const std::array<std::string, 26>& directories;
};

struct ResolvedPath {
  Error error = Error::kNone;
  int drive = 0;
  std::string hostPath;
  const DriveMapping* mapping = nullptr;
};

ResolvedPath ResolveDosPath(std::string_view dosPath, const DriveContext& context);

// Splits after the last separator or drive colon: "A:\X\*.H" -> {"A:\X\", "*.H"},
// "A:*.H" -> {"A:", "*.H"}, "*.H" -> {"", "*.H"}.
std::pair<std::string_view, std::string_view> SplitLastComponent(std::string_view dosPath);

// The drive number named by the path's prefix (A = 1), 0 when it names none, -1 when the
// character before the colon is no letter.
int DrivePrefix(std::string_view dosPath);

}  // namespace zz::dos
