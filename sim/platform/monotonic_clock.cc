/*
 * Reads the monotonic clock for pacing and the wall clock for log text, and sets how late sleeps
 * may end.
 */
#include "sim/platform/monotonic_clock.h"

#include <sys/prctl.h>
#include <sys/time.h>
#include <time.h>

#include <cstdio>

namespace zz::sim {

Micros MonotonicMicros() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Micros>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// The slack is in nanoseconds, for the calling thread and those it starts later; 0 would bring
// back the default.
void SharpenSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

std::string LogTimeStamp() {
  timeval now;
  gettimeofday(&now, nullptr);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<long>(now.tv_usec));
  return text;
}

}  // namespace zz::sim
