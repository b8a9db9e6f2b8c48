/*
 * Thin POSIX wrappers that list directories, test paths and match names. MatchHostName ties them
 * together: it probes the exact spelling first and reads the whole directory only when that fails.
 */
#include "platform/dos/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "charset/ascii_case.h"

namespace zz::dos {

namespace {
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string HostCurrentDirectory() {
  std::string buffer(4096, '\0');
  // ERANGE means the path and its terminator do not fit, so the buffer doubles from 4096 to 8192
  // and so on; another failure yields the root.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  // Drops getcwd's terminator and the zero padding behind it.
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::optional<std::vector<std::string>> ListHostDirectory(const std::string& dir) {
  std::unique_ptr<DIR, DirCloser> handle(opendir(dir.c_str()));
  if (!handle) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = readdir(handle.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HostEntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool HostIsDirectory(const std::string& path) {
  struct stat info;
  // Unlike lstat above, stat follows links, so a link to a directory counts.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  // "/" and "a" give "/a", "/d" and "a" give "/d/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::optional<std::string> MatchHostName(const std::string& dir, std::string_view name) {
  if (HostEntryExists(JoinHostPath(dir, name))) return std::string(name);
  std::optional<std::vector<std::string>> names = ListHostDirectory(dir);
  if (!names) return std::nullopt;
  // The byte order decides between twins: "readme" picks README before Readme.
  for (const std::string& candidate : *names) {
    if (EqualsIgnoringCase(candidate, name)) return candidate;
  }
  return std::nullopt;
}

}  // namespace zz::dos
