// DOS wildcard matching of host names, as find-first/next does it.
//
// Name and pattern are split at their last dot into a name part and an extension part,
// and the parts are matched apart: '*' matches the rest of its part, '?' one character
// or nothing at the part's end, any other character itself ignoring ASCII case. So
// "*.*" matches every name, "*" only names without extension, and "A?.H" both "A.H" and
// "AB.H" but not "ABC.H".
#pragma once

#include <string_view>

namespace zz::dos {

bool MatchesDosPattern(std::string_view name, std::string_view pattern);

bool HasWildcards(std::string_view text);

}  // namespace zz::dos
