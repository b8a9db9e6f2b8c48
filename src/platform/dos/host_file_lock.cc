/*
 * Holds an flock lock for as long as the lock object lives: LockHostFile takes over the
 * descriptor, and closing it releases the lock.
 */
#include "platform/dos/host_file_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace zz::dos {

namespace {

class HostFileLock final : public FileLock {
 public:
  explicit HostFileLock(int fd) : fd_(fd) {}
  ~HostFileLock() override { close(fd_); }
  HostFileLock(const HostFileLock&) = delete;
  HostFileLock& operator=(const HostFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

LockResult LockHostFile(int fd, LockKind kind, std::unique_ptr<FileLock>& lock) {
  const int operation = (kind == LockKind::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  if (flock(fd, operation) != 0) {
    // errno is read before close, which may overwrite it and so hide that another holder has the
    // file.
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? LockResult::kHeldElsewhere : LockResult::kLocked;
  }
  lock = std::make_unique<HostFileLock>(fd);
  return LockResult::kLocked;
}

}  // namespace zz::dos
