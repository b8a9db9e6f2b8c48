/*
 * Works out the room on a drive from the host's own figure and, where the drive has a capacity,
 * from that capacity minus the bytes stored. DriveFreeBytes lets MediumOf choose the directory
 * that counts as the medium, sums the files below it and returns the smaller figure. Nothing is
 * cached, so each query on a limited drive walks the whole tree.
 */
#include "platform/dos/free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <vector>

#include "platform/dos/host_directory.h"

namespace zz::dos {

std::optional<uint64_t> HostFreeBytes(const std::string& dir) {
  struct statvfs info;
  if (statvfs(dir.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

uint64_t BytesStoredUnder(const std::string& dir) {
  uint64_t total = 0;
  std::vector<std::string> pending{dir};
  while (!pending.empty()) {
    std::string current = std::move(pending.back());
    pending.pop_back();
    std::optional<std::vector<std::string>> names = ListHostDirectory(current);
    if (!names) continue;
    for (const std::string& name : *names) {
      std::string path = JoinHostPath(current, name);
      struct stat info;
      // lstat does not follow symbolic links, so a link to a parent directory cannot make the walk
      // endless.
      if (lstat(path.c_str(), &info) != 0) continue;
      if (S_ISREG(info.st_mode)) {
        total += static_cast<uint64_t>(info.st_size);
      } else if (S_ISDIR(info.st_mode)) {
        pending.push_back(std::move(path));
      }
    }
  }
  return total;
}

// A first-level folder named DISK plus one to three digits counts as a medium of its own with the
// full capacity: under root /srv/a, /srv/a/disk2/SUB gives /srv/a/disk2, while DISK and DISK1234
// stay on the whole drive.
DriveMapping MediumOf(const DriveMapping& mapping, const std::string& hostDir) {
  if (!mapping.capacity) return mapping;
  const std::string prefix = mapping.root == "/" ? "/" : mapping.root + "/";
  if (hostDir.size() <= prefix.size() || hostDir.compare(0, prefix.size(), prefix) != 0) {
    return mapping;
  }
  const std::string_view below = std::string_view(hostDir).substr(prefix.size());
  const std::string_view folder = below.substr(0, below.find('/'));
  constexpr std::string_view kDisk = "DISK";
  if (folder.size() <= kDisk.size() || folder.size() > kDisk.size() + 3) return mapping;
  for (size_t i = 0; i < kDisk.size(); ++i) {
    if ((folder[i] & ~0x20) != kDisk[i]) return mapping;
  }
  for (char c : folder.substr(kDisk.size())) {
    if (c < '0' || c > '9') return mapping;
  }
  return DriveMapping{prefix + std::string(folder), mapping.capacity};
}

std::optional<uint64_t> DriveFreeBytes(const DriveMapping& drive, const std::string& hostDir) {
  const DriveMapping mapping = hostDir.empty() ? drive : MediumOf(drive, hostDir);
  std::optional<uint64_t> host = HostFreeBytes(hostDir.empty() ? mapping.root : hostDir);
  if (!host) return std::nullopt;
  if (!mapping.capacity) return host;
  uint64_t used = BytesStoredUnder(mapping.root);
  // Unsigned subtraction would wrap to a huge value once the files exceed the capacity.
  uint64_t left = used >= *mapping.capacity ? 0 : *mapping.capacity - used;
  return std::min(left, *host);
}

std::string NearestHostDirectory(const std::string& hostPath) {
  std::string dir = hostPath;
  while (!dir.empty() && !HostIsDirectory(dir)) {
    const size_t cut = dir.find_last_of('/');
    if (cut == std::string::npos) return ".";
    // Keeps the slash when the cut reaches the root: /a/b becomes /a, then "/".
    dir.resize(cut == 0 ? 1 : cut);
  }
  return dir.empty() ? "." : dir;
}

}  // namespace zz::dos
