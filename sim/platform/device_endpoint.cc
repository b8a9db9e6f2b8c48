/*
 * Takes the lock for a serial device first, then opens it and sets it up, so a device whose lock
 * is refused is never opened. A failed step puts its reason in `error` and leaves fd_ at -1, which
 * is what ok() tests.
 */
#include "sim/platform/device_endpoint.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <variant>

#include "platform/hostport/uucp_lock.h"
#include "sim/platform/line_rate.h"

namespace zz::sim {

DeviceEndpoint::DeviceEndpoint(const std::string& path, uint32_t rate, std::string& error) {
  hostport::UucpLock::Result locked =
      hostport::UucpLock::Acquire(path, hostport::UucpLock::SystemLockDirectory());
  if (auto* refusal = std::get_if<hostport::UucpLock::Refusal>(&locked)) {
    error = refusal->message;
    return;
  }
  lock_ = std::make_unique<hostport::UucpLock>(std::move(std::get<hostport::UucpLock>(locked)));
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + strerror(errno);
    return;
  }
  // TIOCEXCL makes further opens by unprivileged processes fail, which also covers programs that
  // ignore the lock.
  if (ioctl(fd, TIOCEXCL) != 0 || !SetRawLine(fd, rate)) {
    error = "cannot set up " + path + " at " + std::to_string(rate) + " baud: " + strerror(errno);
    close(fd);
    return;
  }
  fd_ = fd;
}

DeviceEndpoint::~DeviceEndpoint() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace zz::sim
