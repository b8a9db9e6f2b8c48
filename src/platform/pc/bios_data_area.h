// The BIOS data area at segment 0x40 as the driver reads it: the COM port table, the
// keyboard buffer's head and tail, and the tick count; and the BIOS keyboard read.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/pc/clock.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/pc_config.h"
#include "platform/terminal/keys.h"

namespace zz::pc {

inline constexpr uint16_t kBdaTickCount = 0x6C;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

class BiosDataArea {
 public:
  // `comBases`: the COM port table's words (0 where the BIOS lists no port).
  BiosDataArea(std::array<uint16_t, 4> comBases, uint32_t startTick, Clock& clock)
      : comBases_(comBases), startTick_(startTick), clock_(clock) {}

  uint16_t Word(uint16_t offset);
  // Waits for and removes one key: scan code high, character low.
  terminal::KeyCode ReadKey();

 private:
  void PumpKeys();

  const std::array<uint16_t, 4> comBases_;
  const uint32_t startTick_;
  Clock& clock_;
  std::mutex keyboardMutex_;
  KeyboardBuffer keyboard_;  // with keyboardMutex_ held
};

}  // namespace zz::pc
