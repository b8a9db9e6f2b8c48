/*
 * Writes each telegram and note as one stamped line to a stream. With holdTelegrams_ set, telegram
 * lines may stay in the stream's buffer, and held_ remembers that something waits; the next note
 * or Flush pushes it out.
 */
#include "sim/text_log.h"

#include <cstdio>

#include "sim/telegram_bytes.h"

namespace zz::sim {

TextLog::TextLog(std::ostream& out, std::function<std::string()> stamp)
    : out_(out), stamp_(std::move(stamp)) {}

void TextLog::Telegram(bool fromPc, std::span<const uint8_t> text) {
  out_ << stamp_() << (fromPc ? " PC   " : " QMX  ") << DescribeTelegram(text) << '\n';
  held_ = holdTelegrams_;
  if (!held_) out_.flush();
}

// Notes are few (connections, resets, faults), and a reader may wait for them.
void TextLog::Note(std::string_view what) {
  out_ << stamp_() << " ---- " << what << std::endl;
  // endl has flushed the whole stream, held telegram lines included.
  held_ = false;
}

void TextLog::Flush() {
  if (!held_) return;
  held_ = false;
  out_.flush();
}

// For example, S_FL followed by the bytes 41 2E 48 00 gives the code, "8 bytes", the four hex
// pairs and then "A.H" in quotes.
std::string DescribeTelegram(std::span<const uint8_t> text, size_t shown) {
  std::string line;
  for (size_t i = 0; i < std::min(text.size(), kCodeLength); ++i) {
    const char c = static_cast<char>(text[i]);
    line += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  line += " " + std::to_string(text.size()) + " bytes";
  if (text.size() <= kCodeLength) return line;
  const std::span<const uint8_t> data = text.subspan(kCodeLength);
  line += " ";
  char hex[4];
  for (size_t i = 0; i < std::min(data.size(), shown); ++i) {
    std::snprintf(hex, sizeof hex, " %02X", data[i]);
    line += hex;
  }
  if (data.size() > shown) line += " ...";
  // The texts in it (names, versions), for the reader.
  std::string texts;
  std::string run;
  for (size_t i = 0; i <= std::min(data.size(), shown); ++i) {
    const bool printable = i < data.size() && data[i] >= 0x20 && data[i] < 0x7F;
    if (printable) {
      run += static_cast<char>(data[i]);
    } else {
      // Shorter runs are left out, since bytes of a number can be printable by chance.
      if (run.size() >= 3) texts += " \"" + run + "\"";
      run.clear();
    }
  }
  return texts.empty() ? line : line + " " + texts;
}

}  // namespace zz::sim
