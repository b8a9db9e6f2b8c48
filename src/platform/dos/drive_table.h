// Which host directory stands for which DOS drive letter.
//
// The environment maps letters with ZIZEZAZ_DRIVE_<L>=<dir>[,freesize=<bytes>]. The
// freesize option makes the directory behave as a medium of that capacity: its free
// space is the capacity minus the bytes of the regular files below it, and writes past
// it fail as on a full floppy. An unmapped C: is the host's root; other unmapped letters
// have no medium.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zz::dos {

struct DriveMapping {
  std::string root;                   // absolute host directory, no trailing '/' (but "/")
  std::optional<uint64_t> capacity;   // the freesize option
};

class DriveTable {
 public:
  // Letters 'A'..'Z' (either case). A relative `root` is taken against the host's
  // current directory now.
  void Map(char letter, std::string_view root, std::optional<uint64_t> capacity = {});
  void Unmap(char letter);
  // Drive 1 = A:. C: unmapped answers with the host root; null when no medium.
  const DriveMapping* Find(int drive) const;

  // Reads every ZIZEZAZ_DRIVE_<L> variable; malformed ones are reported on stderr and
  // left unmapped, so that a typo never sends files somewhere unexpected.
  static DriveTable FromEnvironment();

 private:
  std::array<std::optional<DriveMapping>, 26> drives_;
  DriveMapping hostRoot_{"/", std::nullopt};
};

// Parses "<dir>[,freesize=<bytes>]"; none when malformed.
std::optional<DriveMapping> ParseDriveMapping(std::string_view value);

// `path` made absolute against the host's current directory, "." and ".." and doubled
// slashes folded away, without trailing slash (except "/").
std::string AbsoluteHostPath(std::string_view path);

}  // namespace zz::dos
