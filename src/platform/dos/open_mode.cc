/*
 * Turns a mode string into the flags a stream goes by, or into none when the string is malformed.
 */
#include "platform/dos/open_mode.h"

namespace zz::dos {

std::optional<OpenMode> ParseOpenMode(std::string_view mode) {
  if (mode.empty()) return std::nullopt;
  OpenMode result;
  switch (mode.front()) {
    case 'r':
      result.read = true;
      break;
    case 'w':
      result.write = result.create = result.truncate = true;
      break;
    case 'a':
      result.write = result.create = result.append = true;
      break;
    default:
      return std::nullopt;
  }
  bool plus = false;
  bool kind = false;
  // Each flag lets its kind of character in once: rb+ and r+b give the same mode, while r++ and
  // rtb are refused.
  for (char c : mode.substr(1)) {
    if (c == '+' && !plus) {
      plus = true;
      result.read = result.write = true;
    } else if ((c == 't' || c == 'b') && !kind) {
      kind = true;
      result.text = c == 't';
    } else {
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace zz::dos
