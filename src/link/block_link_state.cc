/*
 * Keeps the link's state and the slot for its port, with the port driver as the default, and turns
 * the answer time-out from seconds into ticks.
 */
#include "link/block_link_state.h"

#include <cstdlib>

#include "base/run_state.h"

namespace zz {

uint16_t BlockLinkSettings::AnswerTimeoutFromEnvironment() {
  constexpr uint16_t kDefaultSeconds = 20;
  constexpr unsigned long kMaxSeconds = 3600;  // the tick count's low word wraps after it
  unsigned long seconds = kDefaultSeconds;
  if (const char* text = std::getenv("ZIZEZAZ_ANSWER_TIMEOUT"); text != nullptr && *text != 0) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // Text with a tail, such as "20s", or a value of 0 keeps the 20 seconds; 5000 is cut to 3600.
    if (*end == 0 && value > 0) seconds = value < kMaxSeconds ? value : kMaxSeconds;
  }
  return static_cast<uint16_t>(seconds * 18);
}

namespace {
BlockLinkState& Instance() { return OnePerRun<BlockLinkState>(); }
}  // namespace

BlockLinkState& BlockLink() { return Instance(); }

void ResetBlockLink() { Instance() = BlockLinkState{}; }

InstallSlot<LinkPort>& LinkPortSlot() {
  static InstallSlot<LinkPort> slot(&DriverLinkPort);
  return slot;
}

}  // namespace zz
