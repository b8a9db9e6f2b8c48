// Files that the control transfers and keeps as they are, never as text: its logbooks,
// its kernel dump and the cycle files. An archive stores them unpacked also where it
// packs the rest, and they leave and enter the PC byte for byte. Told by the bare file
// name, with the control's own spelling (case-sensitive).
#pragma once

#include <string_view>

namespace zz {

inline bool IsBinaryFileName(std::string_view name) {
  return name == "LB_ACT.LOG" || name == "LB_OLD.LOG" || name == "KERNEL.DMP" ||
         name.find(".CYC") != std::string_view::npos;
}

// The same for a control path, by its name after the last backslash.
inline bool IsBinaryControlPath(std::string_view path) {
  const size_t cut = path.rfind('\\');
  return IsBinaryFileName(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace zz
