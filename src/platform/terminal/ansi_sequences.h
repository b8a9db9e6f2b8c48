// The VT/ANSI control sequences the screen sends, and the parser of the terminal's
// cursor-position report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zz::terminal {

// SGR for a PC attribute: blink, 16 foreground and 8 background colours. The default
// attribute becomes a plain reset so that the terminal's own colours show.
std::string SgrForAttribute(uint8_t attribute);

// CSI row;column H, both 1-based screen positions.
std::string CursorTo(int column, int row);

inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
inline constexpr std::string_view kQueryCursor = "\x1b[6n";
inline constexpr std::string_view kResetAttributes = "\x1b[0m";

struct CursorPosition {
  int column = 1;
  int row = 1;
};

// Finds a report "ESC [ row ; column R" in `input`. Bytes before it (keys typed ahead)
// are skipped.
std::optional<CursorPosition> ParseCursorReport(std::string_view input);

}  // namespace zz::terminal
