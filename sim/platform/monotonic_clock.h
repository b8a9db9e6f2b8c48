// Microseconds on the monotonic clock, and the wall-clock time text of log lines.
#pragma once

#include <string>

#include "sim/control_line.h"

namespace zz::sim {

Micros MonotonicMicros();
// "2026-12-21 12:53:03.123456", local time.
std::string LogTimeStamp();

}  // namespace zz::sim
