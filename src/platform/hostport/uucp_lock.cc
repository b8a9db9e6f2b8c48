#include "platform/hostport/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/hostport/connection_texts.h"

namespace zz::hostport {

namespace {

std::string ResolvedPath(const std::string& path) {
  // realpath allocates its result with malloc, hence the free deleter. If the path cannot be
  // resolved, it is used as given.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

std::string PidText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// The pid recorded in a lock file (ASCII, or the old binary form of 4 bytes); 0 when
// the file is unreadable or holds no pid.
pid_t ReadLockPid(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char buffer[32] = {};
  ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return 0;
  if (n == 4) {
    int binary;
    std::memcpy(&binary, buffer, sizeof binary);
    return binary > 0 ? binary : 0;
  }
  // strtol skips the padding spaces and returns 0 for text without a number. The buffer is zeroed
  // and read one byte short, so it is always terminated.
  long pid = std::strtol(buffer, nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 sends nothing and only tests the pid. EPERM still means the process exists, but belongs
// to another user.
bool ProcessExists(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// When process `pid` started, in nanoseconds of the real-time clock; nullopt when the
// system does not tell. /proc gives the start in clock ticks since boot.
std::optional<int64_t> ProcessStart(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t nameEnd = line.rfind(')');  // the command name may hold spaces and ')'
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  for (int number = 3; number < 22 && fields >> field; ++number) {
  }
  unsigned long long ticks = 0;
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  timespec now, sinceBoot;
  if (!(fields >> ticks) || ticksPerSecond <= 0 || clock_gettime(CLOCK_REALTIME, &now) != 0 ||
      clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
    return std::nullopt;
  }
  const int64_t boot = Nanoseconds(now) - Nanoseconds(sinceBoot);
  return boot + static_cast<int64_t>(ticks) * (1'000'000'000 / ticksPerSecond);
}

// Whether the process now under the lock's pid started after the lock was written:
// then the pid came round again after the lock's owner died without removing it. The
// margin covers the clocks' coarseness; a pid comes round far more slowly.
bool PidReusedSinceLocked(pid_t owner, const std::string& lockPath) {
  constexpr int64_t kMargin = 10'000'000'000;
  struct stat lock;
  if (stat(lockPath.c_str(), &lock) != 0) return false;
  const std::optional<int64_t> started = ProcessStart(owner);
  return started && *started > Nanoseconds(lock.st_mtim) + kMargin;
}

bool WriteAll(int fd, const std::string& text) {
  return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

std::string UucpLock::SystemLockDirectory() {
  for (const char* dir : {"/run/lock", "/var/lock"}) {
    struct stat st;
    if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  }
  return "/var/lock";
}

std::string UucpLock::LockFileName(const std::string& resolvedDevicePath) {
  std::string name = resolvedDevicePath;
  if (name.starts_with("/dev/")) {
    name = name.substr(5);
  } else if (size_t slash = name.rfind('/'); slash != std::string::npos) {
    name = name.substr(slash + 1);
  }
  // Only names below /dev/ can still contain a slash here; replacing it keeps the lock directly in
  // the lock directory.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "LCK.." + name;
}

UucpLock::Result UucpLock::Acquire(const std::string& devicePath,
                                   const std::string& lockDirectory) {
  const std::string device = ResolvedPath(devicePath);
  const std::string lockPath = lockDirectory + "/" + LockFileName(device);
  const pid_t self = getpid();

  // Written under a private name first and linked into place, so that no other
  // program ever reads a half-written lock.
  const std::string tempPath = lockDirectory + "/LTMP." + std::to_string(self);
  int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (errno == EACCES || errno == EROFS || errno == ENOENT || errno == EPERM) {
      return UucpLock();
    }
    return Refusal{false, connection_texts::LockFileProblem(tempPath, std::strerror(errno))};
  }
  bool written = WriteAll(fd, PidText(self));
  close(fd);
  if (!written) {
    unlink(tempPath.c_str());
    return Refusal{false, connection_texts::LockFileProblem(tempPath, std::strerror(errno))};
  }

  for (int attempt = 0; attempt < 2; ++attempt) {
    if (link(tempPath.c_str(), lockPath.c_str()) == 0) {
      unlink(tempPath.c_str());
      return UucpLock(lockPath);
    }
    int error = errno;
    if (error != EEXIST) {
      unlink(tempPath.c_str());
      return Refusal{false, connection_texts::LockFileProblem(lockPath, std::strerror(error))};
    }
    pid_t owner = ReadLockPid(lockPath);
    if (owner != 0 && ProcessExists(owner) && !PidReusedSinceLocked(owner, lockPath)) {
      unlink(tempPath.c_str());
      return Refusal{true, owner == self
                               ? connection_texts::InUseByThisProgram(devicePath, lockPath)
                               : connection_texts::InUseByProcess(devicePath, owner, lockPath)};
    }
    unlink(lockPath.c_str());  // stale: its owner is gone
  }
  unlink(tempPath.c_str());
  return Refusal{true, connection_texts::LockKeepsComingBack(devicePath, lockPath)};
}

UucpLock::UucpLock(UucpLock&& other) noexcept : path_(std::move(other.path_)) {
  // A moved-from string has no guaranteed value; clearing it keeps the source's destructor from
  // releasing the lock that was handed over.
  other.path_.clear();
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

UucpLock::~UucpLock() { Release(); }

void UucpLock::Release() {
  if (path_.empty()) return;
  // Only our own lock is removed: a program that broke it believing it stale keeps its.
  if (ReadLockPid(path_) == getpid()) unlink(path_.c_str());
  path_.clear();
}

}  // namespace zz::hostport
