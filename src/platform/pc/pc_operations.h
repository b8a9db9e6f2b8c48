// The platform operations through which the port driver, the tick timer and the keyboard
// poll reach the PC. They act on the PC in force: the one a run or a test installed with
// ScopedPc (the software PC, or a double wrapping one), else a bare software PC with no
// COM port connected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/install_slot.h"
#include "platform/terminal/keys.h"

namespace zz::pc {

// An interrupt service routine: a plain function, as a far code pointer was.
using InterruptHandler = void (*)();

// What the driver needs of a PC. Every port access is one call through it, so it stays
// small and each operation is one virtual call.
class PcOperations {
 public:
  virtual ~PcOperations() = default;

  virtual uint8_t IoRead8(uint16_t port) = 0;
  virtual void IoWrite8(uint16_t port, uint8_t value) = 0;
  virtual InterruptHandler GetInterruptVector(uint8_t vector) = 0;
  // Once this returns, the handler replaced is not running anywhere.
  virtual void SetInterruptVector(uint8_t vector, InterruptHandler handler) = 0;
  virtual void InterruptsOff() = 0;
  virtual void InterruptsOn() = 0;
  // A word of the BIOS data area at segment 0x40.
  virtual uint16_t BiosDataWord(uint16_t offset) = 0;
  // Waits for and removes one key: scan code high, character low.
  virtual terminal::KeyCode BiosReadKey() = 0;
  // Null when the memory is not there.
  virtual std::unique_ptr<uint8_t[]> AllocateMemory(size_t size) = 0;
  virtual void DelayMilliseconds(uint32_t ms) = 0;
  // The idle call of every waiting loop: returns at the next interrupt or timer tick.
  virtual void ReleaseTimeSlice() = 0;
  // Why COM<com>'s host connection could not be opened; empty when it was not tried or
  // succeeded.
  virtual std::string ConnectionError(int com) const = 0;
};

InstallSlot<PcOperations>& PcSlot();
inline PcOperations& Pc() { return PcSlot().Get(); }

class ScopedPc : public ScopedInstall<PcOperations> {
 public:
  explicit ScopedPc(PcOperations& pc) : ScopedInstall(PcSlot(), pc) {}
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
inline uint16_t BiosDataWord(uint16_t offset) { return Pc().BiosDataWord(offset); }
inline terminal::KeyCode BiosReadKey() { return Pc().BiosReadKey(); }
inline std::unique_ptr<uint8_t[]> AllocateMemory(size_t size) {
  return Pc().AllocateMemory(size);
}
inline void DelayMilliseconds(uint32_t ms) { Pc().DelayMilliseconds(ms); }
inline void ReleaseTimeSlice() { Pc().ReleaseTimeSlice(); }

}  // namespace zz::pc
