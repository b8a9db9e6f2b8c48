/*
 * Reads the BIOS tick word at start and again on each query.
 */
#include "link/tick_timer.h"

#include "platform/pc/pc_operations.h"

namespace zz {

namespace {
constexpr uint16_t kBdaTickCountLow = 0x6C;
}

void TimerStart(TickTimer& timer) {
  timer.startTick = pc::BiosDataWord(kBdaTickCountLow);
  timer.elapsedTicks = 0;
  timer.elapsedSeconds = 0;
}

uint16_t TimerElapsed(TickTimer& timer) {
  const uint16_t now = pc::BiosDataWord(kBdaTickCountLow);
  // The operands promote to int; the cast brings 0x0018 - 0xFFF8 back to 0x20.
  timer.elapsedTicks = static_cast<uint16_t>(now - timer.startTick);
  timer.elapsedSeconds = timer.elapsedTicks / kTicksPerSecond;
  return timer.elapsedTicks;
}

}  // namespace zz
