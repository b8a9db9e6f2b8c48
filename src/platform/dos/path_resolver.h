// DOS path -> host path.
//
// A drive prefix picks the drive's host root; without one the current drive is meant.
// A path that starts with a separator is taken from the drive's root, any other from
// the drive's current directory (the host's for the current drive). '\' and '/' both
// separate. Every component that exists is looked up whatever its case (an exact match
// wins); the first one that does not exist and all after it keep their spelling. ".."
// never climbs above the drive's root, and trailing dots of a name are dropped, as DOS
// drops them. DOS names are CP437, host names UTF-8: each component is converted.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_name_cache.h"

namespace zz::dos {

struct DriveContext {
  const DriveTable& drives;
  int currentDrive;  // 1 = A:
  // Host directories remembered for drives that are not current; empty means the root.
  const std::array<std::string, 26>& directories;
  // What the run knows of the host already; without one every name is looked up.
  HostNameCache* names = nullptr;
};

struct ResolvedPath {
  Error error = Error::kNone;
  int drive = 0;
  std::string hostPath;
  const DriveMapping* mapping = nullptr;
  bool exists = false;  // every component was found (the last one unchecked: unknown)
};

enum class LastComponent {
  kLookUp,     // matched whatever its case, as every other component
  kAsSpelled,  // left as spelled, for a caller that tries it first and asks again on a miss
};

ResolvedPath ResolveDosPath(std::string_view dosPath, const DriveContext& context,
                            LastComponent last = LastComponent::kLookUp);

// Splits after the last separator or drive colon: "A:\X\*.H" -> {"A:\X\", "*.H"},
// "A:*.H" -> {"A:", "*.H"}, "*.H" -> {"", "*.H"}.
std::pair<std::string_view, std::string_view> SplitLastComponent(std::string_view dosPath);

}  // namespace zz::dos
