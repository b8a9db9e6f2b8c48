// A line that runs at the speed of a real one: each byte takes 10 bit times (start,
// 8 data, stop) to come in and to go out, at the PC's rate or, where the line cannot
// tell it, the control's own.
#pragma once

#include "sim/control_line.h"

namespace zz::sim {

class PacedLine final : public ControlLine {
 public:
  PacedLine(ControlLine& inner, uint32_t fallbackRate) : inner_(inner), fallbackRate_(fallbackRate) {}

  Read ReadByte(Micros timeout) override;
  bool Write(std::span<const uint8_t> bytes) override;
  uint32_t PcRate() override { return inner_.PcRate(); }
  Micros Now() override { return inner_.Now(); }
  bool SleepUntil(Micros time) override { return inner_.SleepUntil(time); }

 private:
  Micros ByteTime();

  ControlLine& inner_;
  uint32_t fallbackRate_;
  Micros lastArrival_ = 0;
};

}  // namespace zz::sim
