/*
 * Runs of ordinary bytes are converted to UTF-8 in one piece, and control bytes between them
 * become the PC's glyphs, so an ESC in the text shows as an arrow.
 */
#include "platform/terminal/screen_glyphs.h"

#include <array>

#include "charset/cp437.h"

namespace zz::terminal {

namespace {

// The glyphs of 00h to 1Fh; 00h shows as a blank.
constexpr std::array<const char*, 32> kControlGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* kDeleteGlyph = "⌂";

}  // namespace

std::string ScreenTextFromCp437(std::string_view cp437, TerminalCharset charset) {
  std::string out;
  out.reserve(cp437.size());
  size_t start = 0;
  // For 41h 03h 42h this appends "A", then comes the heart, and the last call appends "B".
  auto flush = [&](size_t end) { out += Utf8FromCp437(cp437.substr(start, end - start)); };
  for (size_t i = 0; i < cp437.size(); ++i) {
    const auto byte = static_cast<uint8_t>(cp437[i]);
    // Newline and tab stay controls; a carriage return becomes a note.
    if ((byte >= 0x20 && byte != 0x7F) || byte == '\n' || byte == '\t') continue;
    flush(i);
    out += byte == 0x7F ? kDeleteGlyph : kControlGlyphs[byte];
    start = i + 1;
  }
  flush(cp437.size());
  return TextForCharset(out, charset);
}

}  // namespace zz::terminal
