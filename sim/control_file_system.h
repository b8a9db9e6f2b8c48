// The control's file system, served from a host directory: its folders SYS, PLC and
// QMX are the partitions. Names match case-insensitively; host entries whose names
// begin with "." are invisible. Nothing outside the root is ever touched: ".." stops at
// a partition's root (see control_path.h), and a symbolic link that leads out of the
// root is refused (and not listed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/control_path.h"
#include "sim/directory_name_index.h"

namespace zz::sim {

// Attribute bits of directory records, and their descriptions in the attribute table.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrDirectory = 0x10;

struct DirectoryRecord {
  std::string name;
  uint32_t size = 0;
  uint32_t timeStamp = 0;  // seconds since 1970-01-01 00:00 UTC
  uint32_t attributes = 0;
};

class ControlFileSystem {
 public:
  // Makes the partition folders that are missing. Throws std::filesystem_error when
  // the root cannot be used.
  explicit ControlFileSystem(const std::filesystem::path& root);

  enum class Kind { kMissing, kFile, kDirectory, kRefused, kNoParent };
  struct Location {
    Kind kind = Kind::kMissing;
    std::filesystem::path host;  // the entry, or where a new one would go
  };
  // Where `path` is on the host. kNoParent: a directory on the way is missing or is no
  // directory; kRefused: a link on the way leads out of the root.
  Location Locate(const ControlPath& path) const;

  // The visible entries of a directory, in byte order of their names (so that logs
  // compare run to run).
  std::vector<DirectoryRecord> List(const std::filesystem::path& directory) const;

  // Every change qmxsim makes to a directory of the tree goes through one of these,
  // held across it, so that name lookups in the directory stay right without reading it
  // again (see directory_name_index.h).
  DirectoryNameIndex::Change Changing(const std::filesystem::path& directory) {
    return DirectoryNameIndex::Change(names_, directory);
  }

  // Bytes free for files, capped to 32 bits.
  uint32_t FreeBytes() const;

  const std::filesystem::path& root() const { return root_; }

 private:
  bool Inside(const std::filesystem::path& path) const;
  // The visible entry of `directory` named `name` in any case; empty when none.
  std::filesystem::path Find(const std::filesystem::path& directory, const std::string& name) const;

  std::filesystem::path root_;  // canonical
  mutable DirectoryNameIndex names_;  // a cache: lookups leave the tree as it is
};

}  // namespace zz::sim
