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

// The medium that `hostDir` lies on: a drive with a capacity holds one medium, except that
// each folder DISK1, DISK2 ... directly below its root is a medium of that capacity of
// its own, as a floppy emulator's folders are (the media of the "DISK1" mode). The
// mapping itself where `hostDir` lies in no such folder or the drive has no capacity.
DriveMapping MediumOf(const DriveMapping& mapping, const std::string& hostDir);

// Uncapped free bytes of a mapped drive, asked of the file system that holds
// `hostDir` (a directory on the drive; its root when empty), since a drive's tree may
// span several mounts; none when it cannot be queried.
std::optional<uint64_t> DriveFreeBytes(const DriveMapping& mapping, const std::string& hostDir = {});

// The nearest directory that exists at or above `hostPath`: where a file of that path
// would be stored.
std::string NearestHostDirectory(const std::string& hostPath);

}  // namespace zz::dos
