#include "sim/platform/pty_endpoint.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sim/platform/line_rate.h"

namespace zz::sim {

namespace {

constexpr int kRetryMillis = 20;

bool SlaveOpen(int master) {
  pollfd fd = {master, POLLIN, 0};
  return poll(&fd, 1, 0) >= 0 && !(fd.revents & POLLHUP);
}

}  // namespace

PtyEndpoint::PtyEndpoint(const std::string& linkPath, std::string& error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    error = std::string("cannot make a pseudo-terminal: ") + strerror(errno);
    if (master >= 0) close(master);
    return;
  }
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + strerror(errno);
    close(master);
    return;
  }
  // A new master does not report a hang-up until a slave has been opened and closed,
  // so without this one open the PC would count as connected from the start.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) {
    error = std::string("cannot open the pseudo-terminal ") + name + ": " + strerror(errno);
    close(master);
    return;
  }
  close(slave);
  // Raw from the start, so that nothing is echoed or translated before the PC sets
  // its own line up.
  termios raw;
  if (tcgetattr(master, &raw) == 0) {
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    tcsetattr(master, TCSANOW, &raw);
  }
  // An old link of ours (or a dangling one) is replaced; anything else stays.
  struct stat existing;
  if (lstat(linkPath.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      error = linkPath + " exists and is no symbolic link";
      close(master);
      return;
    }
    unlink(linkPath.c_str());
  }
  if (symlink(name, linkPath.c_str()) != 0) {
    error = "cannot make the link " + linkPath + ": " + strerror(errno);
    close(master);
    return;
  }
  master_ = master;
  slave_ = name;
  link_ = linkPath;
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ >= 0 && inotify_add_watch(watch_, name, IN_OPEN) < 0) {
    close(watch_);
    watch_ = -1;
  }
}

PtyEndpoint::~PtyEndpoint() {
  if (!link_.empty()) {
    char target[128];
    const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == slave_) unlink(link_.c_str());
  }
  if (watch_ >= 0) close(watch_);
  if (master_ >= 0) close(master_);
}

bool PtyEndpoint::WaitForPc(SimSignals& signals) {
  for (;;) {
    if (watch_ >= 0) {  // forget old opens first: only one after the test below counts
      char events[512];
      while (read(watch_, events, sizeof events) > 0) {
      }
    }
    if (SlaveOpen(master_)) return true;
    // Blocks until the slave is opened; without a watch, looks again now and then.
    pollfd fds[2] = {{signals.fd(), POLLIN, 0}, {watch_, POLLIN, 0}};
    const int ready = poll(fds, watch_ >= 0 ? 2 : 1, watch_ >= 0 ? -1 : kRetryMillis);
    if (ready > 0 && (fds[0].revents & POLLIN)) signals.Take();
    if (signals.StopRequested()) return false;
    // An open can come a moment before the slave counts as open; then look again soon.
    if (ready > 0 && watch_ >= 0 && (fds[1].revents & POLLIN) && !SlaveOpen(master_)) {
      poll(nullptr, 0, 1);
    }
  }
}

uint32_t PtyEndpoint::PcRate() const { return LineRateOf(master_); }

}  // namespace zz::sim
