#include "platform/terminal/tty_mode.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace zz::terminal {

namespace {

// The mode to put back when the process ends without unwinding. Written only while
// `armed` is false, read by the signal handler and the exit hook after it became true.
struct EmergencySlot {
  std::atomic<bool> armed{false};
  int fd = -1;
  termios original{};
};

EmergencySlot& Slot() {
  static EmergencySlot slot;
  return slot;
}

void RegisterExitHook() {
  static const bool registered = [] {
    std::atexit(RestoreTtyForExit);
    return true;
  }();
  (void)registered;
}

}  // namespace

RawTtyMode::RawTtyMode(int fd) : fd_(fd) {
  if (!isatty(fd_) || tcgetattr(fd_, &saved_) != 0) return;
  termios& raw = raw_;
  raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  EmergencySlot& slot = Slot();
  if (!slot.armed.load()) {
    slot.fd = fd_;
    slot.original = saved_;
    slot.armed.store(true);
    registered_ = true;
    RegisterExitHook();
  }
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
    if (registered_) slot.armed.store(false);
    registered_ = false;
    return;
  }
  active_ = true;
}

RawTtyMode::~RawTtyMode() {
  if (!active_) return;
  tcsetattr(fd_, TCSADRAIN, &saved_);
  if (registered_) Slot().armed.store(false);
}

void RawTtyMode::Reapply() {
  if (active_) tcsetattr(fd_, TCSANOW, &raw_);
}

bool RestoreTtyForStop() {
  EmergencySlot& slot = Slot();
  if (!slot.armed.load()) return false;
  tcsetattr(slot.fd, TCSANOW, &slot.original);
  return true;
}

void RestoreTtyForExit() {
  EmergencySlot& slot = Slot();
  if (slot.armed.exchange(false)) tcsetattr(slot.fd, TCSANOW, &slot.original);
}

}  // namespace zz::terminal
