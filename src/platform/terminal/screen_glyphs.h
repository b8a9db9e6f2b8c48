// What the PC's screen shows for a text: every byte as its code page 437 glyph, control
// bytes included (ESC is an arrow, BEL a dot), so that a name from an archive, a list or
// the host cannot move the cursor, clear the screen or set the terminal's title. Only
// the line break and the tab lay the program's own texts out.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/terminal_charset.h"

namespace zz::terminal {

// The text for a terminal of `charset`.
std::string ScreenTextFromCp437(std::string_view cp437,
                                TerminalCharset charset = TerminalCharset::kUtf8);

}  // namespace zz::terminal
