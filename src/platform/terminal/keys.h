// The keyboard: keys as the BIOS delivers them, from the terminal in raw mode, or from
// stdin's bytes when it is not a terminal. SIGINT, SIGTERM and SIGHUP arrive as ESC.
#pragma once

#include <cstdint>
#include <optional>

#include "base/install_slot.h"

namespace zz::terminal {

// Scan code in the high byte, character in the low byte (0 for function keys).
using KeyCode = uint16_t;
inline constexpr uint8_t kEscape = 27;
inline constexpr KeyCode kEscapeKey = 0x011B;

// No key: what `Wait` gives when the screen changed under a question (the window was
// lost to a resize), so that the question is asked again as the screen now shows it.
inline constexpr KeyCode kNoKey = 0;

inline uint8_t KeyChar(KeyCode key) { return static_cast<uint8_t>(key & 0xFF); }

class KeySource {
 public:
  virtual ~KeySource() = default;
  // A key if one is waiting; never blocks.
  virtual std::optional<KeyCode> Poll() = 0;
  // Waits for a key; none when the input has ended and no key will come.
  virtual std::optional<KeyCode> Wait() = 0;
  // Whether a stop signal (SIGINT, SIGTERM or SIGHUP) has come; each also arrives as
  // Escape, but asks for more: the end of the run, where Escape may only end a wait.
  virtual bool StopSignalled() const { return false; }
  // Drops the keys a person typed before now, so that the next `Wait` reads a key pressed
  // after a question appeared. Only a terminal has such keys: the bytes of a pipe or file
  // are a script's answers, in order. A stop signal is kept.
  virtual void DiscardTypedAhead() {}
};

// The key source in force: the process's terminal or stdin unless a test installed one.
InstallSlot<KeySource>& KeySourceSlot();
inline KeySource& Keys() { return KeySourceSlot().Get(); }

class ScopedKeySource : public ScopedInstall<KeySource> {
 public:
  explicit ScopedKeySource(KeySource& replacement)
      : ScopedInstall(KeySourceSlot(), replacement) {}
};

}  // namespace zz::terminal
