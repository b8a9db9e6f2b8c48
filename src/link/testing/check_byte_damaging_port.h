// A forwarding LinkPort that sends the check byte of the PC's next blocks wrong, as a
// line that damages it would: the far end must answer each such block with NAK. It
// notes every NAK it reads, so that a test sees the far end refuse what it must.
#pragma once

#include <cstdint>

#include "link/link_port.h"

namespace zz::testing {

class CheckByteDamagingPort final : public LinkPort {
 public:
  explicit CheckByteDamagingPort(LinkPort& target) : target_(target) {}

  // The check bytes of the next `blocks` blocks go out with their lowest bit flipped.
  void DamageNextBlocks(int blocks) { damageLeft_ = blocks; }
  int NaksRead() const { return naksRead_; }
  int BlocksDamaged() const { return damaged_; }

  PortResult PutChar(int handle, uint8_t byte) override {
    // DLE ETX ends the text; a doubled DLE is data. The byte after DLE ETX is the check.
    if (checkNext_) {
      checkNext_ = false;
      if (damageLeft_ > 0) {
        --damageLeft_;
        ++damaged_;
        byte ^= 0x01;
      }
    } else if (afterDle_) {
      afterDle_ = false;
      checkNext_ = byte == kEtx;
    } else if (byte == kDle) {
      afterDle_ = true;
    }
    return target_.PutChar(handle, byte);
  }
  GetCharResult GetChar(int handle, uint8_t& byte, uint16_t timeoutTicks) override {
    const GetCharResult result = target_.GetChar(handle, byte, timeoutTicks);
    if (result == GetCharResult::kByte && byte == kNak) ++naksRead_;
    return result;
  }

  PortResult Open(std::string_view name, uint16_t vector, int& handle) override {
    return target_.Open(name, vector, handle);
  }
  PortResult Close(int handle) override { return target_.Close(handle); }
  PortResult SetLine(int handle, int32_t baud, int dataBits, char parity, int stopBits) override {
    return target_.SetLine(handle, baud, dataBits, parity, stopBits);
  }
  void RestoreLine(int handle) override { target_.RestoreLine(handle); }
  ModemState SetDtr(int handle, ModemSwitch how) override { return target_.SetDtr(handle, how); }
  ModemState SetRts(int handle, ModemSwitch how) override { return target_.SetRts(handle, how); }
  bool IsOpen(int handle) override { return target_.IsOpen(handle); }
  bool InputEmpty(int handle) override { return target_.InputEmpty(handle); }
  bool Overrun(int handle) override { return target_.Overrun(handle); }
  UartType UartTypeOf(int handle) override { return target_.UartTypeOf(handle); }
  uint16_t TickCount() override { return target_.TickCount(); }
  void DelayMilliseconds(uint16_t milliseconds) override { target_.DelayMilliseconds(milliseconds); }
  bool EscapePressed() override { return target_.EscapePressed(); }
  void ReleaseTimeSlice() override { target_.ReleaseTimeSlice(); }

 private:
  static constexpr uint8_t kDle = 0x10;
  static constexpr uint8_t kEtx = 0x03;
  static constexpr uint8_t kNak = 0x15;

  LinkPort& target_;
  int damageLeft_ = 0;
  int damaged_ = 0;
  int naksRead_ = 0;
  bool afterDle_ = false;
  bool checkNext_ = false;
};

}  // namespace zz::testing
