// The lock-file convention of serial tools: a file LCK..<device> in the system lock
// directory holding the owner's pid as ten ASCII digits and a newline. A lock whose
// process no longer exists, or whose pid now names a process that started after the
// lock was written, is stale and taken over.
#pragma once

#include <string>
#include <variant>

namespace zz::hostport {

class UucpLock {
 public:
  // Why a lock was not taken: the device is held (by the pid named) or the lock
  // directory could not be used.
  struct Refusal {
    bool inUse = false;
    std::string message;
  };
  using Result = std::variant<UucpLock, Refusal>;

  // Locks `devicePath` (symlinks resolved, so every name of a device meets the same
  // lock) in `lockDirectory`. A directory this process may not write in yields no
  // lock and no refusal (an empty UucpLock): exclusive open still guards the device.
  static Result Acquire(const std::string& devicePath, const std::string& lockDirectory);

  // The first of /run/lock and /var/lock that exists.
  static std::string SystemLockDirectory();

  // LCK..ttyUSB0 for /dev/ttyUSB0, LCK..pts_3 for /dev/pts/3.
  static std::string LockFileName(const std::string& resolvedDevicePath);

  UucpLock() = default;
  UucpLock(UucpLock&& other) noexcept;
  UucpLock& operator=(UucpLock&& other) noexcept;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;
  ~UucpLock();

  bool held() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  explicit UucpLock(std::string path) : path_(std::move(path)) {}
  void Release();

  std::string path_;
};

}  // namespace zz::hostport
