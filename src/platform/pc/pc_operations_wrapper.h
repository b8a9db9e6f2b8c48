// A PC that passes every operation on to another one, so that a test double overrides
// just the operations it changes and leaves the rest to the PC it wraps.
#pragma once

#include "platform/pc/pc_operations.h"

namespace zz::pc {

class PcOperationsWrapper : public PcOperations {
 public:
  explicit PcOperationsWrapper(PcOperations& target) : target_(target) {}

  uint8_t IoRead8(uint16_t port) override { return target_.IoRead8(port); }
  void IoWrite8(uint16_t port, uint8_t value) override { target_.IoWrite8(port, value); }
  InterruptHandler GetInterruptVector(uint8_t vector) override {
    return target_.GetInterruptVector(vector);
  }
  void SetInterruptVector(uint8_t vector, InterruptHandler handler) override {
    target_.SetInterruptVector(vector, handler);
  }
  void InterruptsOff() override { target_.InterruptsOff(); }
  void InterruptsOn() override { target_.InterruptsOn(); }
  uint16_t BiosDataWord(uint16_t offset) override { return target_.BiosDataWord(offset); }
  terminal::KeyCode BiosReadKey() override { return target_.BiosReadKey(); }
  std::unique_ptr<uint8_t[]> AllocateMemory(size_t size) override {
    return target_.AllocateMemory(size);
  }
  void DelayMilliseconds(uint32_t ms) override { target_.DelayMilliseconds(ms); }
  void ReleaseTimeSlice() override { target_.ReleaseTimeSlice(); }
  std::string ConnectionError(int com) const override { return target_.ConnectionError(com); }

 private:
  PcOperations& target_;
};

}  // namespace zz::pc
