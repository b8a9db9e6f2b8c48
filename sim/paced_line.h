// A line that runs at the speed of a real one: each byte takes 10 bit times (start,
// 8 data, stop) to come in and to go out, at the PC's rate or, where the line cannot
// tell it, the control's own.
//
// Bytes to the PC leave in groups, as a receiving UART's FIFO hands them on: up to
// kGroupBytes and at most kGroupTime of line time (far below any character time-out),
// each group once its last byte has crossed the line, never earlier. The last bytes of a
// write go in ever smaller groups and the very last alone, so that the PC has taken in
// all but that byte when it comes and can answer it at once, while it is still woken
// only once for most of a block. A byte from the PC is in one byte time after it was
// ready, or after the line's last use when that was later. The moments an answer hangs
// on (the last byte of a write, a byte from the PC with none behind it) are kept
// exactly; other sleeps may end late, which the next byte's time makes up for.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "sim/control_line.h"

namespace zz::sim {

class PacedLine final : public ControlLine {
 public:
  static constexpr size_t kGroupBytes = 64;
  static constexpr Micros kGroupTime = 8'000;

  // `byteByByte`: each byte to the PC goes alone, once it has crossed the line, as a
  // UART at low latency hands them on (the worst case for the PC's wake-ups).
  // `sideWork` (the log's writes) is done while the line carries the control's bytes,
  // and before a wait, never between the PC's last byte and the control's answer.
  PacedLine(ControlLine& inner, uint32_t fallbackRate, bool byteByByte = false,
            std::function<void()> sideWork = {})
      : inner_(inner),
        fallbackRate_(fallbackRate),
        byteByByte_(byteByByte),
        sideWork_(std::move(sideWork)) {}

  Read ReadByte(Micros timeout) override;
  bool Write(std::span<const uint8_t> bytes) override;
  uint32_t PcRate() override { return inner_.PcRate(); }
  Micros Now() override { return inner_.Now(); }
  bool SleepUntil(Micros time) override { return inner_.SleepUntil(time); }
  bool SleepUntilExactly(Micros time) override { return inner_.SleepUntilExactly(time); }
  bool ByteWaiting() override { return inner_.ByteWaiting(); }

  // The sizes of the groups in which a write of `size` bytes leaves, in order.
  static std::vector<size_t> Groups(size_t size, Micros byteTime);
  // How long `bytes` take on the line at `rate`, to the microsecond rounded up: the
  // rounding is the whole stretch's, not each byte's, which at 115200 would make the
  // line 0.2 % slower than its rate.
  static Micros LineTime(size_t bytes, uint32_t rate);

 private:
  uint32_t Rate();

  ControlLine& inner_;
  uint32_t fallbackRate_;
  bool byteByByte_;
  std::function<void()> sideWork_;
  // The PC's bytes that came back to back: the first went onto the line at runStart_,
  // and runBytes_ have crossed it since.
  Micros runStart_ = 0;
  size_t runBytes_ = 0;
  Micros lastArrival_ = 0;
  Micros lastWriteEnd_ = 0;  // the protocol is half-duplex: an answer comes after this
};

}  // namespace zz::sim
