// Free space of a drive: what the host file system has, and for a drive with a
// capacity (the freesize option) that capacity minus the bytes already stored below
// its directory, whichever is less.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/drive_table.h"

namespace zz::dos {

// DOS reports large drives as 2 GiB - 1; the program's 32-bit arithmetic relies on it.
inline constexpr uint64_t kMaxReportedFreeBytes = 0x7FFFFFFF;

// Bytes available to unprivileged writers on the host file system holding `dir`.
std::optional<uint64_t> HostFreeBytes(const std::string& dir);

// The sum of the sizes of the regular files below `dir`, recursively; symbolic links
// are not followed.
uint64_t BytesStoredUnder(const std::string& dir);

// Uncapped free bytes of a mapped drive; none when its directory cannot be queried.
std::optional<uint64_t> DriveFreeBytes(const DriveMapping& mapping);

}  // namespace zz::dos
