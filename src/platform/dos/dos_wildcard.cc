/*
 * Matches a name against a pattern by splitting both at the last dot and comparing the two halves
 * separately; both must match.
 */
#include "platform/dos/dos_wildcard.h"

#include <utility>

#include "charset/ascii_case.h"

namespace zz::dos {

namespace {

// Without a dot the extension is empty, so "B00" and "B00." split alike.
std::pair<std::string_view, std::string_view> SplitAtLastDot(std::string_view text) {
  size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

bool MatchesPart(std::string_view name, std::string_view pattern) {
  size_t at = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (at < name.size()) ++at;  // at the part's end '?' matches nothing
      continue;
    }
    if (at >= name.size() || AsciiLower(name[at]) != AsciiLower(p)) return false;
    ++at;
  }
  return at == name.size();
}

}  // namespace

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool MatchesDosPattern(std::string_view name, std::string_view pattern) {
  auto [namePart, nameExtension] = SplitAtLastDot(name);
  auto [patternPart, patternExtension] = SplitAtLastDot(pattern);
  return MatchesPart(namePart, patternPart) && MatchesPart(nameExtension, patternExtension);
}

}  // namespace zz::dos
