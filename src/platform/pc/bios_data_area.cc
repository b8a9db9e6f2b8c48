#include "platform/pc/bios_data_area.h"

#include <optional>

namespace zz::pc {

uint16_t BiosDataArea::Word(uint16_t offset) {
  if (offset == kBdaKeyboardHead || offset == kBdaKeyboardTail) PumpKeys();
  if (offset < 8 && offset % 2 == 0) return comBases_[offset / 2];
  std::lock_guard<std::mutex> lock(keyboardMutex_);
  switch (offset) {
    case kBdaKeyboardHead:
      return keyboard_.HeadWord();
    case kBdaKeyboardTail:
      return keyboard_.TailWord();
    case kBdaTickCount:
    case kBdaTickCount + 2: {
      const uint64_t ticks =
          (startTick_ + static_cast<uint64_t>(TicksAt(clock_.Now()))) % kTicksPerDay;
      return static_cast<uint16_t>(offset == kBdaTickCount ? ticks : ticks >> 16);
    }
    default:
      return 0;
  }
}

// Keys reach the buffer when the program looks at it, as the keyboard interrupt would
// have put them there in the meantime.
void BiosDataArea::PumpKeys() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(keyboardMutex_);
      if (keyboard_.Full()) return;
    }
    std::optional<terminal::KeyCode> key = terminal::Keys().Poll();
    if (!key) return;
    std::lock_guard<std::mutex> lock(keyboardMutex_);
    keyboard_.Push(*key);
  }
}

terminal::KeyCode BiosDataArea::ReadKey() {
  PumpKeys();
  {
    std::lock_guard<std::mutex> lock(keyboardMutex_);
    if (std::optional<terminal::KeyCode> key = keyboard_.Pop()) return *key;
  }
  // The input has ended when no key will come: that is the operator's Escape.
  return terminal::Keys().Wait().value_or(terminal::kEscapeKey);
}

}  // namespace zz::pc
