// A ControlLine on a file descriptor (the master of a pseudo-terminal, a TCP
// connection, a serial device). Every wait is one ppoll on the descriptor and the
// signal descriptor: no CPU is spent while the line is quiet.
#pragma once

#include <functional>

#include "sim/control_line.h"
#include "sim/platform/sim_signals.h"
#include "sim/telnet_com_port.h"
#include "sim/wire_bytes.h"

namespace zz::sim {

class FdLine final : public ControlLine {
 public:
  // `pcRate` tells the PC's rate (empty: the telnet settings, or unknown). With
  // `telnet`, the descriptor carries RFC 2217 and the server's greeting goes out at
  // once. The descriptor stays the caller's.
  FdLine(int fd, SimSignals& signals, std::function<uint32_t()> pcRate, TelnetComPort* telnet);

  Read ReadByte(Micros timeout) override;
  bool Write(std::span<const uint8_t> bytes) override;
  uint32_t PcRate() override;
  Micros Now() override;
  bool SleepUntil(Micros time) override;
  bool SleepUntilExactly(Micros time) override;
  bool ByteWaiting() override { return next_ < buffer_.size(); }

  // Whether a stop or a power cycle is waiting (the line then reads kStopped).
  bool Interrupted() const;

 private:
  bool WriteRaw(std::span<const uint8_t> bytes);

  int fd_;
  SimSignals& signals_;
  std::function<uint32_t()> pcRate_;
  TelnetComPort* telnet_;
  Bytes buffer_;
  size_t next_ = 0;
  Micros bufferSince_ = 0;  // when the bytes in buffer_ were taken from the system
  bool closed_ = false;
};

}  // namespace zz::sim
