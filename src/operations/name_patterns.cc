/*
 * Compares archive paths with an extract argument and builds a new name from a found one and a
 * wildcard pattern. Both functions work on their arguments alone and split names at the first dot.
 */
#include "operations/name_patterns.h"

#include "charset/ascii_case.h"

namespace zz {

bool MatchExtractName(std::string_view path, std::string_view argument) {
  if (argument.substr(0, 2) == "*.") {
    // The extension is all that follows the first dot: "*.H" matches "QMX:\A.H" but not
    // "QMX:\A.B.H", whose extension is "B.H".
    size_t dot = path.find('.');
    return dot != std::string_view::npos &&
           EqualIgnoringAsciiCase(path.substr(dot + 1), argument.substr(2));
  }
  return EqualIgnoringAsciiCase(path, argument);
}

std::string ApplyNamePattern(std::string_view foundName, std::string_view patternText) {
  if (patternText.empty()) return std::string(foundName);
  if (patternText.find_first_of("*?") == std::string_view::npos) return std::string(patternText);

  std::string found(foundName);
  std::string pattern(patternText);
  // With a dot in both, each part can be empty but is there. The result keeps the dot: "PROG" with
  // "*" gives "PROG.".
  if (found.find('.') == std::string::npos) found += '.';
  if (pattern.find('.') == std::string::npos) pattern += '.';
  const size_t nameLength = found.find('.');
  const size_t extensionLength = found.size() - nameLength - 1;

  std::string out;
  const size_t patternDot = pattern.find('.');
  // Name part: pattern and output positions advance together.
  for (size_t p = 0; p < patternDot; ++p) {
    char c = pattern[p];
    if (c == '?') {
      if (p >= nameLength) break;
      out += found[p];
    } else if (c == '*') {
      // Takes the rest from the current position, not the whole name: "PROG.H" with "X*.H" gives
      // "XROG.H".
      if (p < nameLength) out.append(found, p, nameLength - p);
      break;
    } else {
      out += c;
    }
  }
  out += '.';
  // Extension part: t counts the positions after the dot from 1.
  for (size_t p = patternDot + 1, t = 1; p < pattern.size(); ++p, ++t) {
    char c = pattern[p];
    if (c == '?') {
      if (t > extensionLength) break;
      out += found[nameLength + t];
    } else if (c == '*') {
      if (t <= extensionLength) out.append(found, nameLength + t, extensionLength - t + 1);
      break;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zz
