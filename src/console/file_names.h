// Shortening of long names for the window fields, and extension handling of DOS names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zz {

std::string ShortenPath(std::string_view text, size_t width);
std::string ReplaceExtension(std::string_view name, std::string_view extension);
std::string AddDefaultExtension(std::string_view name, std::string_view extension);

}  // namespace zz
