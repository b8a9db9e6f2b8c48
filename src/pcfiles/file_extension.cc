/*
 * Swaps or supplies the extension of a DOS path purely on its text, both functions asking one
 * helper where the last component's dot stands.
 */
#include "pcfiles/file_extension.h"

namespace zz {

namespace {

// Where the extension of the name's last component begins (its '.'), or npos.
size_t ExtensionStart(std::string_view name) {
  size_t componentStart = name.find_last_of("\\/:");
  componentStart = componentStart == std::string_view::npos ? 0 : componentStart + 1;
  size_t dot = name.rfind('.');
  // A dot before the last component belongs to a directory: in "C:\BACK.UP\B00" it is at 7, the
  // component starts at 11.
  if (dot == std::string_view::npos || dot < componentStart) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string ReplaceExtension(std::string_view name, std::string_view extension) {
  size_t dot = ExtensionStart(name);
  std::string out(name.substr(0, dot));
  out += extension;
  return out;
}

std::string AddDefaultExtension(std::string_view name, std::string_view extension) {
  if (ExtensionStart(name) != std::string_view::npos) return std::string(name);
  std::string out(name);
  out += extension;
  return out;
}

}  // namespace zz
