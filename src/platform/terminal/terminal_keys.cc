/*
 * Turns the bytes of a descriptor and interrupt signals into a queue of keys. Poll and Wait hold
 * the mutex and call ReadInput, whose bytes go through Take into the queue, and Next hands out one
 * key. ReadInput also looks for a stop or resize, so `onTerminalChange` runs with the mutex held
 * and must not call Poll, Wait or DiscardTypedAhead.
 */
#include "platform/terminal/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/terminal/interrupt_signals.h"
#include "platform/terminal/job_control_signals.h"
#include "platform/terminal/pc_key_codes.h"

namespace zz::terminal {

TerminalKeys::TerminalKeys(int fd, std::function<bool()> onTerminalChange)
    : fd_(fd),
      isTerminal_(isatty(fd) != 0),
      rawMode_(fd),
      onTerminalChange_(std::move(onTerminalChange)),
      continuedSeen_(ContinuedCount()),
      resizedSeen_(ResizedCount()) {}

void TerminalKeys::CatchUpWithTerminal() {
  const unsigned continued = ContinuedCount();
  const unsigned resized = ResizedCount();
  if (continued == continuedSeen_ && resized == resizedSeen_) return;
  // Raw mode comes back before the callback draws. Several stops or resizes since the last look
  // lead to one callback.
  if (continued != continuedSeen_) rawMode_.Reapply();
  continuedSeen_ = continued;
  resizedSeen_ = resized;
  if (onTerminalChange_ && onTerminalChange_()) screenChanged_ = true;
}

std::optional<KeyCode> TerminalKeys::Next() {
  // Signals that ReadInput has already taken are counted here, so each still gives its own Escape
  // ahead of the queued keys.
  if (signalEscapes_ > 0) {
    --signalEscapes_;
    return kEscapeKey;
  }
  if (TakeInterruptSignal()) return kEscapeKey;
  if (keys_.empty()) return std::nullopt;
  KeyCode key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TerminalKeys::StopSignalled() const { return InterruptSignalsReceived() > 0; }

void TerminalKeys::DiscardTypedAhead() {
  std::lock_guard lock(mutex_);
  // Input from a pipe or file is kept, as it was not typed ahead.
  if (!isTerminal_ || ended_) return;
  tcflush(fd_, TCIFLUSH);
  keys_.clear();
  // A fresh decoder forgets a half-read sequence, whose remaining bytes may just have been
  // flushed.
  decoder_ = KeyDecoder();
}

void TerminalKeys::Take(const unsigned char* bytes, size_t count) {
  if (isTerminal_) decoder_.BeginRead();
  for (size_t i = 0; i < count; ++i) {
    if (isTerminal_) {
      decoder_.Feed(bytes[i], keys_);
    } else {
      keys_.push_back(KeyFromByte(bytes[i]));
    }
  }
}

bool TerminalKeys::ReadInput(int timeoutMs) {
  DrainInterruptSignalFd();
  CatchUpWithTerminal();
  if (screenChanged_) return true;  // the waiter looks at the screen first
  if (TakeInterruptSignal()) {
    ++signalEscapes_;
    return true;
  }
  // The second descriptor is there to end the wait when a signal comes. Its result is not read,
  // because the next round looks for the signal itself.
  pollfd fds[2] = {{fd_, POLLIN, 0}, {InterruptSignalFd(), POLLIN, 0}};
  int ready = poll(fds, 2, timeoutMs);
  if (ready == 0) return false;
  if (ready < 0) return true;  // a signal: the caller looks again
  if (fds[0].revents & POLLNVAL) {
    ended_ = true;
    return true;
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    unsigned char buffer[256];
    ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count > 0) {
      // EINTR and EAGAIN mean that nothing came this time, so the source stays open.
      Take(buffer, static_cast<size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended_ = true;  // end of input, or the terminal hung up
    }
  }
  return true;
}

std::optional<KeyCode> TerminalKeys::Poll() {
  std::lock_guard lock(mutex_);
  if (keys_.empty() && !ended_) {
    ReadInput(0);
    // A sequence already begun is finished now, so its bytes are not taken as keys.
    while (decoder_.Pending() && !ended_) {
      if (!ReadInput(kEscapeTimeoutMs)) decoder_.Timeout(keys_);
    }
  }
  if (ended_) decoder_.Timeout(keys_);
  return Next();
}

std::optional<KeyCode> TerminalKeys::Wait() {
  std::lock_guard lock(mutex_);
  screenChanged_ = false;
  for (;;) {
    if (std::optional<KeyCode> key = Next()) return key;
    if (screenChanged_) {
      screenChanged_ = false;
      return kNoKey;
    }
    if (ended_) {
      decoder_.Timeout(keys_);
      return Next();
    }
    // With a sequence begun the wait is 100 ms, after which the decoder is told to settle what it
    // holds; otherwise there is no limit.
    if (!ReadInput(decoder_.Pending() ? kEscapeTimeoutMs : -1)) decoder_.Timeout(keys_);
  }
}

}  // namespace zz::terminal
