// The platform operations through which the port driver, the tick timer and the keyboard
// poll reach the PC. They act on the software PC in force: the one a run or a test
// installed with ScopedPc, else a bare one with no COM port connected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/install_slot.h"
#include "platform/pc/software_pc.h"
#include "platform/terminal/keys.h"

namespace zz::pc {

InstallSlot<SoftwarePc>& PcSlot();
inline SoftwarePc& Pc() { return PcSlot().Get(); }

class ScopedPc : public ScopedInstall<SoftwarePc> {
 public:
  explicit ScopedPc(SoftwarePc& pc) : ScopedInstall(PcSlot(), pc) {}
};

inline uint8_t IoRead8(uint16_t port) { return Pc().IoRead8(port); }
inline void IoWrite8(uint16_t port, uint8_t value) { Pc().IoWrite8(port, value); }
inline InterruptHandler GetInterruptVector(uint8_t vector) {
  return Pc().GetInterruptVector(vector);
}
inline void SetInterruptVector(uint8_t vector, InterruptHandler handler) {
  Pc().SetInterruptVector(vector, handler);
}
inline void InterruptsOff() { Pc().InterruptsOff(); }
inline void InterruptsOn() { Pc().InterruptsOn(); }
// A word of the BIOS data area at segment 0x40.
inline uint16_t BiosDataWord(uint16_t offset) { return Pc().BiosDataWord(offset); }
// Waits for and removes one key: scan code high, character low.
inline terminal::KeyCode BiosReadKey() { return Pc().BiosReadKey(); }
// Null when the memory is not there.
inline std::unique_ptr<uint8_t[]> AllocateMemory(size_t size) {
  return Pc().AllocateMemory(size);
}
inline void DelayMilliseconds(uint32_t ms) { Pc().DelayMilliseconds(ms); }
// The idle call of every waiting loop: returns at the next interrupt or timer tick.
inline void ReleaseTimeSlice() { Pc().ReleaseTimeSlice(); }

}  // namespace zz::pc
