// The terminal mode keys are read in, held for a scope: no line editing, no echo, no
// CR to LF mapping, no flow control. Signal keys stay on, so Ctrl-C arrives as SIGINT
// (which the key source counts as Escape).
//
// The first mode set is also restored at process exit and by the signal handler when a
// signal ends the process (see interrupt_signals.h), so no exit path leaves the user's
// terminal raw.
#pragma once

#include <termios.h>

namespace zz::terminal {

class RawTtyMode {
 public:
  // Does nothing when `fd` is not a terminal.
  explicit RawTtyMode(int fd);
  ~RawTtyMode();
  RawTtyMode(const RawTtyMode&) = delete;
  RawTtyMode& operator=(const RawTtyMode&) = delete;

  bool Active() const { return active_; }
  // Sets the mode again after the user's mode was put back for a stop (Ctrl-Z): the
  // shell runs the continued job with whatever mode it left.
  void Reapply();

 private:
  int fd_;
  bool active_ = false;
  bool registered_ = false;  // holds the process's emergency restoration slot
  termios saved_{};
  termios raw_{};
};

// Puts back the terminal mode saved by the outermost active RawTtyMode.
// Async-signal-safe.
void RestoreTtyForExit();
// The same for a stop: the mode stays registered for the exit. False when no mode was
// set. Async-signal-safe.
bool RestoreTtyForStop();

}  // namespace zz::terminal
