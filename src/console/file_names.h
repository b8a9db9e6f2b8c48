// Shortening of long names for the window fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zz {

std::string ShortenPath(std::string_view text, size_t width);

}  // namespace zz
