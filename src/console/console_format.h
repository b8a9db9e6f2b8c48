// printf formatting into a string, for the console's format table.
#pragma once

#include <string>

namespace zz {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zz
