// Where the running program's own file is, as DOS hands it to a program. The command
// line's first word is not reliable for that: started through PATH it holds no
// directory at all.
#pragma once

#include <string>

namespace zz::dos {

// The host path of the executable; `fallback` (the first word of the command line)
// when the system cannot tell.
std::string RunningProgramFile(const std::string& fallback);

}  // namespace zz::dos
