/*
 * Builds the escape strings for colours and cursor moves and reads the terminal's position answer
 * back. The terminal puts the row before the column, while CursorTo and CursorPosition put the
 * column first, so both CursorTo and ParseCursorReport swap the two.
 */
#include "platform/terminal/ansi_sequences.h"

#include <array>

#include "platform/terminal/screen.h"

namespace zz::terminal {

namespace {

// PC colour order (blue, green, cyan, red...) to ANSI order (red, green, yellow, blue...).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Parses decimal digits at `pos`; none when there are none or the number is absurd.
std::optional<int> ParseNumber(std::string_view text, size_t& pos) {
  int value = 0;
  size_t start = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    // Checked after each digit, so value cannot overflow however many digits come.
    if (value > 9999) return std::nullopt;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

}  // namespace

std::string SgrForAttribute(uint8_t attribute) {
  if (attribute == kDefaultAttribute) return std::string(kResetAttributes);
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  // The leading 0 clears what an earlier attribute set, such as blink. 0x4E has foreground 14, so
  // 90 + kAnsiColour[6] = 93, and background 4, so 40 + 1 = 41.
  std::string out = "\x1b[0";
  if (attribute & 0x80) out += ";5";
  out += ';';
  out += std::to_string((foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  out += ';';
  out += std::to_string(40 + kAnsiColour[background]);
  out += 'm';
  return out;
}

std::string CursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::optional<CursorPosition> ParseCursorReport(std::string_view input) {
  // A candidate that fails does not end the search, which steps over the ESC [ A of an arrow key.
  for (size_t start = input.find("\x1b["); start != std::string_view::npos;
       start = input.find("\x1b[", start + 1)) {
    size_t pos = start + 2;
    std::optional<int> row = ParseNumber(input, pos);
    if (!row || pos >= input.size() || input[pos] != ';') continue;
    ++pos;
    std::optional<int> column = ParseNumber(input, pos);
    if (!column || pos >= input.size() || input[pos] != 'R') continue;
    if (*row < 1 || *column < 1) continue;
    return CursorPosition{*column, *row};
  }
  return std::nullopt;
}

}  // namespace zz::terminal
