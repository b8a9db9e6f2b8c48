// Test helpers around host files, so that tests above the platform layer need no POSIX
// header: a temporary directory removed with everything in it, a scoped change of the
// host's current directory, and whole-file read and write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zz::dos {

class ScopedTempDirectory {
 public:
  enum class Place { kDisk, kMemory };
  // A fresh directory under $TMPDIR (or /tmp); with kMemory under /dev/shm where the
  // host has it, for tests that sync often and need not wait for a disk. Throws
  // std::runtime_error on failure.
  explicit ScopedTempDirectory(Place place = Place::kDisk);
  ~ScopedTempDirectory();
  ScopedTempDirectory(const ScopedTempDirectory&) = delete;
  ScopedTempDirectory& operator=(const ScopedTempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// Changes the host's current directory for its lifetime. Throws std::runtime_error
// when `dir` cannot be entered.
class ScopedHostDirectory {
 public:
  explicit ScopedHostDirectory(const std::string& dir);
  ~ScopedHostDirectory();
  ScopedHostDirectory(const ScopedHostDirectory&) = delete;
  ScopedHostDirectory& operator=(const ScopedHostDirectory&) = delete;

 private:
  std::string previous_;
};

// The bytes of a host file; none when it cannot be read.
std::optional<std::string> ReadHostFile(const std::string& path);
// Creates or replaces a host file (creating missing parent directories).
bool WriteHostFile(const std::string& path, std::string_view bytes);
bool MakeHostDirectory(const std::string& path);

}  // namespace zz::dos
