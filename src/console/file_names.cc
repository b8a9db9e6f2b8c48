#include "console/file_names.h"

#include <string>


namespace zz {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr size_t kKeptHead = 3;

// Where the extension of the name's last component begins (its '.'), or npos.
size_t ExtensionStart(std::string_view name) {
  size_t componentStart = name.find_last_of("\\/:");
  componentStart = componentStart == std::string_view::npos ? 0 : componentStart + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < componentStart) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string ShortenPath(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width < kKeptHead + kEllipsis.size()) return std::string(text.substr(0, width));
  size_t cut = text.size() - width + kKeptHead + kEllipsis.size();
  size_t tail = text.find('\\', cut);
  // No directory boundary left to cut at: the tail is simply the last characters.
  if (tail == std::string_view::npos) tail = cut;
  std::string out(text.substr(0, kKeptHead));
  out += kEllipsis;
  out += text.substr(tail);
  return out;
}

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
