#include "console/file_names.h"

#include <string>


namespace zz {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr size_t kKeptHead = 3;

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

}  // namespace zz
