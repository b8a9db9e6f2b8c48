// The control's end of the serial line: whatever carries the bytes (a pseudo-terminal,
// a TCP connection, a serial device, or a script in a test) behind one small interface.
// All waiting happens inside ReadByte, which blocks in the kernel until a byte, the
// time-out, the far end going away or a stop request.
#pragma once

#include <cstdint>
#include <span>

namespace zz::sim {

// Microseconds on a monotonic clock.
using Micros = int64_t;

class ControlLine {
 public:
  enum class Status { kByte, kTimeout, kClosed, kStopped };
  struct Read {
    Status status = Status::kTimeout;
    uint8_t byte = 0;
    Micros since = 0;  // when the line had the byte ready (0: not known)
  };

  virtual ~ControlLine() = default;
  // The next byte, waiting at most `timeout`.
  virtual Read ReadByte(Micros timeout) = 0;
  // False when the line took the bytes no more (far end gone).
  virtual bool Write(std::span<const uint8_t> bytes) = 0;
  // The rate the PC's side of the line is set to; 0 when the line cannot tell.
  virtual uint32_t PcRate() = 0;
  // Now, on the clock the time-outs run on.
  virtual Micros Now() = 0;
  // Waits until `time` without reading; false when stopped meanwhile.
  virtual bool SleepUntil(Micros time) = 0;
  // As SleepUntil, for a moment that an answer on the line hangs on: it ends as close to
  // `time` as the host allows, where a plain sleep may end tens of microseconds late.
  virtual bool SleepUntilExactly(Micros time) { return SleepUntil(time); }
  // Whether a byte can be read without waiting for the line.
  virtual bool ByteWaiting() { return false; }
};

}  // namespace zz::sim
