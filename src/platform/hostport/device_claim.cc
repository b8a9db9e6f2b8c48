/*
 * Tries a non-blocking flock on a serial device and turns a conflict into a message; the probe
 * gives the lock straight back, while ClaimDevice keeps it and adds the tty's exclusive mode.
 */
#include "platform/hostport/device_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hostport/connection_texts.h"

namespace zz::hostport {

// O_NONBLOCK keeps the open from waiting for carrier.
DeviceProbe::DeviceProbe(const std::string& path)
    : path_(path), fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}

DeviceProbe::~DeviceProbe() {
  if (fd_ >= 0) close(fd_);
}

std::string DeviceProbe::HeldElsewhere() const {
  if (fd_ < 0) return {};
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? connection_texts::InUseByAnotherProgram(path_) : std::string();
  }
  // A flock belongs to one open of the device, so keeping it here would make ClaimDevice fail with
  // EWOULDBLOCK on a separately opened descriptor.
  flock(fd_, LOCK_UN);
  return {};
}

std::string ClaimDevice(int fd, const std::string& path) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return connection_texts::InUseByAnotherProgram(path);
    // A file system without flock gives no advisory lock; the other guards remain.
    if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) {
      return connection_texts::CannotOpen(path, std::strerror(errno));
    }
  }
  ioctl(fd, TIOCEXCL);
  return {};
}

void ReleaseDeviceClaim(int fd) { ioctl(fd, TIOCNXCL); }

}  // namespace zz::hostport
