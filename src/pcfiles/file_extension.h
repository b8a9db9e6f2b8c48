// The extension of a DOS file name: the list, protocol and undo files are named after
// their archive.
#pragma once

#include <string>
#include <string_view>

namespace zz {

std::string ReplaceExtension(std::string_view name, std::string_view extension);
std::string AddDefaultExtension(std::string_view name, std::string_view extension);

}  // namespace zz
