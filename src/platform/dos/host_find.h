// DOS find-first/next over a host directory: host entries seen as DOS sees files
// (dot-files hidden, anything neither a regular file nor a directory a system file),
// matched by DOS wildcard rules, the special ones found only when asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

namespace zz::dos {

// The entry at host `path`, named `name` (its last component); none when it is gone.
std::optional<FoundFile> DescribeHostEntry(const std::string& path, std::string_view name);

// Whether `entry` is found by a search for `attributes`: hidden, system files and
// directories only when asked for.
bool WantedEntry(const FoundFile& entry, uint8_t attributes);

// The entries of `hostDir` that match `namePattern` and `attributes`, ordered by name
// ignoring ASCII case; none when the directory cannot be read.
std::vector<FoundFile> FindInHostDirectory(const std::string& hostDir,
                                           std::string_view namePattern, uint8_t attributes);

}  // namespace zz::dos
