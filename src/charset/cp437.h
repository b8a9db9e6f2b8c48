// Code page 437, the character set of every text the program shows or stores. Texts
// are held as CP437 bytes; UTF-8 appears only at the terminal and in source literals.
#pragma once

#include <string>
#include <string_view>

namespace zz {

// Bytes 0x80..0xFF become their Unicode characters; bytes below 0x80 pass unchanged.
std::string Utf8FromCp437(std::string_view cp437);

// The inverse for characters CP437 has; any other character becomes '?'.
std::string Cp437FromUtf8(std::string_view utf8);

// Shorthand for the program's own text tables, written in UTF-8 in the source.
inline std::string Cp437(std::string_view utf8) { return Cp437FromUtf8(utf8); }

}  // namespace zz
