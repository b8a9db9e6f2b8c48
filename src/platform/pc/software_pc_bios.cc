// The BIOS data area, the BIOS keyboard read, memory and the millisecond delay.
#include "platform/pc/software_pc.h"

#include <new>

namespace zz::pc {

uint16_t SoftwarePc::BiosDataWord(uint16_t offset) {
  if (offset == kBdaKeyboardHead || offset == kBdaKeyboardTail) PumpKeys();
  std::lock_guard<std::mutex> lock(mutex_);
  if (offset < 8 && offset % 2 == 0) {
    const ComSlot& slot = com_[offset / 2];
    return slot.config.mapped && slot.config.listedInBios ? slot.base : 0;
  }
  switch (offset) {
    case kBdaKeyboardHead:
      return keyboard_.HeadWord();
    case kBdaKeyboardTail:
      return keyboard_.TailWord();
    case kBdaTickCount:
    case kBdaTickCount + 2: {
      const uint64_t ticks =
          (config_.startTick + static_cast<uint64_t>(TicksAt(clock_.Now()))) % kTicksPerDay;
      return static_cast<uint16_t>(offset == kBdaTickCount ? ticks : ticks >> 16);
    }
    default:
      return 0;
  }
}

// Keys reach the buffer when the program looks at it, as the keyboard interrupt would
// have put them there in the meantime.
void SoftwarePc::PumpKeys() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (keyboard_.Full()) return;
    }
    std::optional<terminal::KeyCode> key = terminal::Keys().Poll();
    if (!key) return;
    std::lock_guard<std::mutex> lock(mutex_);
    keyboard_.Push(*key);
  }
}

terminal::KeyCode SoftwarePc::BiosReadKey() {
  PumpKeys();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::optional<terminal::KeyCode> key = keyboard_.Pop()) return *key;
  }
  // The input has ended when no key will come: that is the operator's Escape.
  return terminal::Keys().Wait().value_or(terminal::kEscapeKey);
}

std::unique_ptr<uint8_t[]> SoftwarePc::AllocateMemory(size_t size) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

void SoftwarePc::DelayMilliseconds(uint32_t ms) {
  clock_.SleepUntil(clock_.Now() + static_cast<int64_t>(ms) * kNanosecondsPerMillisecond);
}

}  // namespace zz::pc
