/*
 * Sleeps in ppoll on the lines' descriptors plus an eventfd that Nudge writes, whose count stays
 * until a Wait reads it, so an early nudge ends the next wait.
 */
#include "platform/pc/line_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/pc/clock.h"

namespace zz::pc {

LineWaiter::LineWaiter() : event_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

LineWaiter::~LineWaiter() {
  if (event_ >= 0) close(event_);
}

uint32_t LineWaiter::Wait(std::span<const int> descriptors, int64_t timeout) {
  if (timeout < 0) timeout = 0;
  const timespec wait = {static_cast<time_t>(timeout / kNanosecondsPerSecond),
                         static_cast<long>(timeout % kNanosecondsPerSecond)};
  pollfd fds[kMostLines + 1];
  const size_t lines = std::min(descriptors.size(), kMostLines);
  for (size_t i = 0; i < lines; ++i) fds[i] = {descriptors[i], POLLIN, 0};
  // Last, so bit i stays descriptor i.
  fds[lines] = {event_, POLLIN, 0};
  // EINTR: the caller looks again.
  if (ppoll(fds, lines + 1, &wait, nullptr) <= 0) return 0;
  if (fds[lines].revents & POLLIN) {
    eventfd_t count = 0;
    // Resets the count, so several nudges end one wait; left unread, it would end every later one.
    eventfd_read(event_, &count);
  }
  // A hang-up reads as ready too: the read that follows finds the line dead.
  uint32_t ready = 0;
  for (size_t i = 0; i < lines; ++i) {
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ready |= 1u << i;
  }
  return ready;
}

void LineWaiter::Nudge() {
  // A full counter is not retried: the eventfd is readable then anyway.
  while (eventfd_write(event_, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace zz::pc
