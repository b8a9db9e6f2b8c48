// Why the system refuses to open a serial device, in words that say what to do: a
// device another program holds, one the user has no right to (naming the group that
// grants it, or the owner where only the owner may use it), or no serial device at all.
#pragma once

#include <string>

namespace zz::hostport {

// Empty when the device opens here after all.
std::string DeviceOpenProblem(const std::string& path);

}  // namespace zz::hostport
