// Name matching of the offline runs: the extract's choice of a listed path and the add
// run's target names built from a DOS-style pattern.
#pragma once

#include <string>
#include <string_view>

namespace zz {

// True when the listed control path `path` is the one `argument` asks for: "*.EXT"
// matches any path whose text after its first '.' is EXT; anything else matches the
// whole path. Letters a-z compare without case.
bool MatchExtractName(std::string_view path, std::string_view argument);

// The target file name for the found PC file name `found` (name with extension, no
// directory) under the name pattern `pattern` ("X*.H", "*.BAK", "????.*", ...).
std::string ApplyNamePattern(std::string_view found, std::string_view pattern);

}  // namespace zz
