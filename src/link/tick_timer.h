// A stopwatch in BIOS timer ticks (about 55 ms). Seconds are 18 ticks, as the program
// has always counted them. The tick count's low word wraps every hour and is reset at
// midnight; the difference is taken modulo 65536, so a wrap measures true and a
// midnight reset measures a very long time (a running time-out expires).
#pragma once

#include <cstdint>

namespace zz {

inline constexpr uint16_t kTicksPerSecond = 18;

struct TickTimer {
  uint16_t startTick = 0;
  uint16_t elapsedTicks = 0;
  uint16_t elapsedSeconds = 0;
};

void TimerStart(TickTimer& timer);
// Updates the elapsed ticks and seconds; returns the elapsed ticks.
uint16_t TimerElapsed(TickTimer& timer);

}  // namespace zz
