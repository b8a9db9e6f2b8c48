// C-runtime mode strings: "r", "w" or "a", then in any order at most one "+" and one
// of "t" (text, the default) or "b" (binary).
#pragma once

#include <optional>
#include <string_view>

namespace zz::dos {

struct OpenMode {
  bool read = false;
  bool write = false;
  bool append = false;    // every write goes to the end
  bool create = false;
  bool truncate = false;
  bool text = true;
};

// None when the string is not a valid mode.
std::optional<OpenMode> ParseOpenMode(std::string_view mode);

}  // namespace zz::dos
