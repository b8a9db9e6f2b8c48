/*
 * Waits with ppoll on the line's descriptor and on an eventfd that Nudge writes to.
 */
#include "platform/pc/line_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pc/clock.h"

namespace zz::pc {

LineWaiter::LineWaiter() : event_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

LineWaiter::~LineWaiter() {
  if (event_ >= 0) close(event_);
}

LineWaiter::Woke LineWaiter::Wait(int descriptor, int64_t timeout) {
  // ppoll rejects a negative time; a deadline already past becomes a single look.
  if (timeout < 0) timeout = 0;
  const timespec wait = {static_cast<time_t>(timeout / kNanosecondsPerSecond),
                         static_cast<long>(timeout % kNanosecondsPerSecond)};
  pollfd fds[2] = {{descriptor, POLLIN, 0}, {event_, POLLIN, 0}};
  const int ready = ppoll(fds, 2, &wait, nullptr);
  if (ready <= 0) return ready == 0 ? Woke::kTimeout : Woke::kNudged;  // EINTR: look again
  if (fds[1].revents & POLLIN) {
    eventfd_t count = 0;
    // Resets the count to zero, so several nudges end one wait and not the following ones.
    eventfd_read(event_, &count);
  }
  // A hang-up reads as readable too: the read that follows finds the line dead.
  return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ? Woke::kReadable : Woke::kNudged;
}

void LineWaiter::Nudge() {
  // Only an interrupted write is repeated; a full counter is already readable and ends the wait
  // anyway.
  while (eventfd_write(event_, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace zz::pc
