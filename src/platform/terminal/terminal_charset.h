// What the user's terminal can show, as its locale says: UTF-8, Latin-1, or only ASCII
// (the C locale). Texts for a narrower terminal get stand-ins instead of bytes it would
// show as garbage: "ae" for 'ä', '-' and '|' and '+' for the box characters, '?' for
// the rest.
#pragma once

#include <string>
#include <string_view>

namespace zz::terminal {

enum class TerminalCharset { kUtf8, kLatin1, kAscii };

// From the first of LC_ALL, LC_CTYPE and LANG that is set. With none set the terminal is
// taken as UTF-8, as nearly every terminal of today is; "C", "POSIX" and codesets that
// are neither UTF-8 nor Latin-1 are ASCII.
TerminalCharset CharsetOfLocale(std::string_view lcAll, std::string_view lcCtype,
                                std::string_view lang);
TerminalCharset CharsetOfEnvironment();

// `utf8` as a terminal of `charset` shows it.
std::string TextForCharset(std::string_view utf8, TerminalCharset charset);

}  // namespace zz::terminal
