#include "platform/hostport/device_claim.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "platform/hostport/connection_texts.h"

namespace zz::hostport {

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
