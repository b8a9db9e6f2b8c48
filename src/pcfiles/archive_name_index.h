// What the add run asks of the in-memory archive directory for every file, answered
// without a walk from its head, so that adding thousands of files stays linear: the
// first live entry of a name, and the bytes the directory's records take. The index
// follows the directory as it grows at its tail and catches up on the next question;
// it must be cleared whenever the directory is emptied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pcfiles/archive_entry.h"

namespace zz {

class ArchiveNameIndex {
 public:
  // The first entry in directory order that is live, named `name` and not `skip`.
  std::optional<size_t> FirstLive(const std::vector<ArchiveEntry>& directory,
                                  std::string_view name, std::optional<size_t> skip);
  // The sum of name length + record overhead over all entries.
  uint64_t RecordBytes(const std::vector<ArchiveEntry>& directory);
  void Clear();

 private:
  void CatchUp(const std::vector<ArchiveEntry>& directory);

  struct Positions {
    std::vector<size_t> at;  // every entry indexed under the name, in directory order
    size_t firstAlive = 0;   // the ones before it are deleted for good
  };

  std::unordered_map<std::string, Positions> byName_;
  size_t indexed_ = 0;  // entries of the directory taken in so far
  uint64_t recordBytes_ = 0;
};

}  // namespace zz
