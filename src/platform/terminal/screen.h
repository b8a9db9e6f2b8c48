// The PC text screen as the console writes it: a whole screen that scrolls (line mode),
// or a text window placed at the cursor whose fields are written by position.
//
// Texts are CP437 bytes; a real screen shows them as UTF-8. Attributes are PC text
// attributes (bit 7 blink, bits 4-6 background, bits 0-3 foreground). A plain write keeps
// the colours of the cells it covers, as DOS console output does; an attributed write
// paints the cells with the attribute in force.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/install_slot.h"

namespace zz::terminal {

// Light grey on black: what the screen holds before anything set a colour.
inline constexpr uint8_t kDefaultAttribute = 0x07;
// The PC screen's width: text that runs past a window's right edge continues up to it.
inline constexpr int kPcScreenColumns = 80;

// Whether a window could be opened. Where it cannot, the console runs in line mode.
enum class WindowOpening {
  kOpened,
  kNoTerminal,  // the output is a pipe or a file, or a terminal without cursor addressing
  kTooSmall,    // the terminal has fewer columns or rows than the window
};

class Screen {
 public:
  virtual ~Screen() = default;

  // Clears the whole screen and homes the cursor; any window is given up.
  virtual void Clear() = 0;
  // Opens a window of `columns` x `rows` with its top left corner at the cursor,
  // without clearing it. Positions then count from 1 inside it.
  virtual WindowOpening OpenWindow(int columns, int rows) = 0;
  // Whether the window opened last is still shown: a terminal made too small for it
  // loses it for the rest of the run.
  virtual bool WindowOpen() const = 0;
  // Moves the cursor to `column`, `row` of the window (1-based). Without a window,
  // nothing happens.
  virtual void MoveTo(int column, int row) = 0;
  virtual void SetAttribute(uint8_t attribute) = 0;
  virtual uint8_t Attribute() const = 0;
  // Writes at the cursor, keeping the colours on the screen.
  virtual void Write(std::string_view cp437) = 0;
  // Writes at the cursor in the attribute in force.
  virtual void WriteAttributed(std::string_view cp437) = 0;
  // Hands everything written so far to the device.
  virtual void Flush() = 0;
  // Shows the window again after the program was stopped and continued (Ctrl-Z, fg) or
  // the terminal was resized; nothing when neither happened. True when the window was
  // lost just now, to a terminal made too small for it.
  virtual bool Refresh() { return false; }
  // Ends window use: colours reset, cursor on the line below the window, so that
  // whatever follows does not overwrite it. Without a window, nothing happens.
  virtual void Close() = 0;
};

// The screen in force: the process's terminal unless a test installed one.
InstallSlot<Screen>& ScreenSlot();
inline Screen& TheScreen() { return ScreenSlot().Get(); }

class ScopedScreen : public ScopedInstall<Screen> {
 public:
  explicit ScopedScreen(Screen& replacement) : ScopedInstall(ScreenSlot(), replacement) {}
};

}  // namespace zz::terminal
