// Where the cursor of the controlling terminal stands and how large the terminal is.
#pragma once

#include <optional>

#include "platform/terminal/ansi_sequences.h"

namespace zz::terminal {

inline constexpr int kCursorQueryTimeoutMs = 500;

struct TerminalSize {
  int columns = 80;
  int rows = 24;
};

// Asks the controlling terminal for the cursor position (CSI 6n); none when there is no
// terminal or no answer came in time. Keys typed ahead that arrive before the answer
// are lost.
std::optional<CursorPosition> QueryCursorPosition();

// The size of the terminal on `fd`; 80 x 24 when it cannot be told.
TerminalSize SizeOfTerminal(int fd);

}  // namespace zz::terminal
