// Reading the lines of the program's own text files (list files, add lists).
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos/dos_files.h"

namespace zz {

// As Stream::ReadLine, except that one Ctrl-Z (0x1A) ending the file is not text: old
// editors end text files with one. A Ctrl-Z anywhere else is kept.
bool ReadTextLine(dos::Stream& stream, std::string& line, size_t maxChars);

}  // namespace zz
