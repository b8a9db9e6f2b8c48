// The key source on a file descriptor. On a terminal the descriptor is put into raw
// mode for the source's lifetime and escape sequences are decoded (ESC alone is told
// from a sequence by `kEscapeTimeoutMs`); any other input (pipe, file) is taken byte by
// byte, each byte one key, and its end ends the keys. Pending interrupt signals come
// first, each as one Escape.
//
// After a stop (Ctrl-Z) and `fg`, or a resize, the source sets its terminal mode again and
// calls `onTerminalChange` (the screen's redraw) from the thread that reads the keys; when
// that says the question on the screen is gone, a waiting `Wait` gives `kNoKey`.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/tty_mode.h"

namespace zz::terminal {

inline constexpr int kEscapeTimeoutMs = 100;

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd, std::function<bool()> onTerminalChange = {});

  // Never blocks, except to finish an escape sequence already begun (at most the
  // escape time-out).
  std::optional<KeyCode> Poll() override;
  std::optional<KeyCode> Wait() override;

  bool StopSignalled() const override;
  void DiscardTypedAhead() override;
  bool IsTerminal() const { return isTerminal_; }

 private:
  // Waits up to `timeoutMs` (-1: no limit) for input or a signal and takes what came.
  // False when the wait timed out.
  bool ReadInput(int timeoutMs);
  void Take(const unsigned char* bytes, size_t count);
  std::optional<KeyCode> Next();
  // Puts the terminal mode back after a stop and tells of a stop or resize.
  void CatchUpWithTerminal();

  std::mutex mutex_;
  int fd_;
  bool isTerminal_;
  RawTtyMode rawMode_;
  std::function<bool()> onTerminalChange_;
  bool screenChanged_ = false;  // the change took the screen's question away
  unsigned continuedSeen_;
  unsigned resizedSeen_;
  KeyDecoder decoder_;
  std::deque<KeyCode> keys_;
  int signalEscapes_ = 0;  // interrupt signals taken, each one Escape before any key
  bool ended_ = false;
};

}  // namespace zz::terminal
