/*
 * Gives tests scratch directories, a temporary working directory and whole-file access on the
 * host. The two scoped classes do their work in the constructor and undo it in the destructor. A
 * ScopedHostDirectory that enters a ScopedTempDirectory is best declared after it, so that the
 * process leaves the tree before it is removed. Removing the tree, changing directory, writing a
 * file and making a directory each end with ForgetHostNames.
 */
#include "platform/dos/testing/temp_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/dos/host_directory.h"
#include "platform/dos/host_file_system.h"

namespace zz::dos {

ScopedTempDirectory::ScopedTempDirectory(Place place) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the pattern would begin at the file system root.
  std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
  if (place == Place::kMemory && HostIsDirectory("/dev/shm") && access("/dev/shm", W_OK) == 0) {
    root = "/dev/shm";
  }
  std::string pattern = root + "/zizezaz-XXXXXX";
  // mkdtemp overwrites the six X in place, so on success the pattern itself holds the new
  // directory's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary directory from " + pattern);
  }
  path_ = pattern;
}

ScopedTempDirectory::~ScopedTempDirectory() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ignored);
  ForgetHostNames();
}

std::string ScopedTempDirectory::File(std::string_view name) const {
  return JoinHostPath(path_, name);
}

ScopedHostDirectory::ScopedHostDirectory(const std::string& dir)
    : previous_(HostCurrentDirectory()) {
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot change directory to " + dir);
  ForgetHostNames();
}

ScopedHostDirectory::~ScopedHostDirectory() {
  if (chdir(previous_.c_str()) != 0) {
    // The old directory vanished; the root is the only safe place left.
    [[maybe_unused]] int ignored = chdir("/");
  }
  ForgetHostNames();
}

std::optional<std::string> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteHostFile(const std::string& path, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in the stream state returned
  // below.
  out.close();
  ForgetHostNames();
  return static_cast<bool>(out);
}

bool MakeHostDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  ForgetHostNames();
  return !error && HostIsDirectory(path);
}

}  // namespace zz::dos
