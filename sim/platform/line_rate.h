// The rate a terminal line is set to, in bits per second, also for rates outside the
// standard table.
#pragma once

#include <cstdint>

namespace zz::sim {

// 0 when it cannot be read.
uint32_t LineRateOf(int fd);
// Sets raw mode, 8N1 and `rate`; false when the device refused it.
bool SetRawLine(int fd, uint32_t rate);

}  // namespace zz::sim
