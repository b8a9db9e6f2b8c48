// Microseconds on the monotonic clock, and the wall-clock time text of log lines.
#pragma once

#include <string>

#include "sim/control_line.h"

namespace zz::sim {

Micros MonotonicMicros();
// Sleeps end when asked, not up to 50 us later as the default timer slack lets them: a
// line paced byte by byte at 115200 baud has 87 us per byte.
void SharpenSleeps();
// "2026-12-21 12:53:03.123456", local time.
std::string LogTimeStamp();

}  // namespace zz::sim
