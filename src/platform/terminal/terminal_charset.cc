/*
 * Reads from the locale what a terminal can show and rewrites UTF-8 text to suit it.
 * CharsetOfEnvironment fetches the variables and leaves the choice to CharsetOfLocale, which
 * compares a normalised codeset name. TextForCharset copies the text unchanged for UTF-8; for the
 * narrower charsets it decodes one code point at a time and either keeps it as a byte or asks
 * StandIn for a replacement.
 */
#include "platform/terminal/terminal_charset.h"

#include <cstdint>
#include <cstdlib>

namespace zz::terminal {

namespace {

// The codeset of a locale name ("de_DE.UTF-8@euro" gives "utf8"), lower case, letters
// and digits only.
std::string CodesetOf(std::string_view locale) {
  // "C" and "POSIX" have no dot and give an empty codeset, which CharsetOfLocale then takes as
  // ASCII.
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  std::string codeset;
  for (char c : locale.substr(dot + 1)) {
    if (c == '@') break;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) codeset += c;
  }
  return codeset;
}

// Decodes the UTF-8 sequence at `pos` (our own text, well formed); U+FFFD otherwise.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos++);
  if (lead < 0x80) return lead;
  // A stray continuation byte (0x80 to 0xBF) gives 0 and so U+FFFD. `pos` is already past it, so
  // the caller's loop moves on even then.
  size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (more == 0 || pos + more > text.size()) return 0xFFFD;
  // The mask keeps the lead byte's payload. For 'ä' (C3 A4) that is 3, and 3 << 6 | 0x24 gives
  // 0xE4.
  char32_t c = lead & (0x3F >> more);
  for (; more > 0; --more) c = (c << 6) | (byte(pos++) & 0x3F);
  return c;
}

// The base letters of U+00C0 to U+00FF; the German letters get their two-letter forms.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy";
static_assert(kLatinBase.size() == 64);

// The umlauts and 'ß' must be matched before the table, which has a single letter for each of
// them.
std::string StandIn(char32_t c) {
  switch (c) {
    case 0x00C4: return "Ae";
    case 0x00D6: return "Oe";
    case 0x00DC: return "Ue";
    case 0x00E4: return "ae";
    case 0x00F6: return "oe";
    case 0x00FC: return "ue";
    case 0x00DF: return "ss";
    case 0x00A0: return " ";
    case 0x0192: return "f";
    default: break;
  }
  if (c >= 0x00C0 && c <= 0x00FF) return std::string(1, kLatinBase[c - 0x00C0]);
  switch (c) {  // the box lines that run across or down
    case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508: case 0x2509:
    case 0x254C: case 0x254D: case 0x2550:
      return "-";
    case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A: case 0x250B:
    case 0x254E: case 0x254F: case 0x2551:
      return "|";
    default: break;
  }
  if (c >= 0x2500 && c <= 0x257F) return "+";  // corners and crossings
  if (c >= 0x2580 && c <= 0x259F) return "#";  // blocks and shades
  return "?";
}

}  // namespace

TerminalCharset CharsetOfLocale(std::string_view lcAll, std::string_view lcCtype,
                                std::string_view lang) {
  // The first variable that is not empty decides alone, even when it names no codeset.
  std::string_view locale = !lcAll.empty() ? lcAll : !lcCtype.empty() ? lcCtype : lang;
  if (locale.empty()) return TerminalCharset::kUtf8;
  const std::string codeset = CodesetOf(locale);
  if (codeset == "utf8") return TerminalCharset::kUtf8;
  if (codeset == "iso88591" || codeset == "iso885915" || codeset == "latin1" ||
      codeset == "latin9") {
    return TerminalCharset::kLatin1;
  }
  return TerminalCharset::kAscii;
}

TerminalCharset CharsetOfEnvironment() {
  const auto variable = [](const char* name) {
    // A string_view must not be built from a null pointer, so an unset variable becomes an empty
    // one.
    const char* value = std::getenv(name);
    return std::string_view(value ? value : "");
  };
  return CharsetOfLocale(variable("LC_ALL"), variable("LC_CTYPE"), variable("LANG"));
}

std::string TextForCharset(std::string_view utf8, TerminalCharset charset) {
  if (charset == TerminalCharset::kUtf8) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, pos);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (charset == TerminalCharset::kLatin1 && c >= 0xA0 && c <= 0xFF) {
      // Latin-1 bytes equal the code points U+00A0 to U+00FF. U+0080 to U+009F are control codes
      // and go to StandIn.
      out += static_cast<char>(c);
    } else {
      out += StandIn(c);
    }
  }
  return out;
}

}  // namespace zz::terminal
