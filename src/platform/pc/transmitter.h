// The sending half of an emulated UART on its host connection: the holding register and
// the shift register. A byte written to the holding register waits there until the host
// connection takes it and the line is free; it then leaves through the shift register,
// which is busy for one character time (start bit, data bits, parity, stop bits) where
// the connection has a line with a rate. THRE and TEMT follow from this, so that the
// program's time limits start when its bytes have really left, not when they were queued.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/hostport/host_connection.h"

namespace zz::pc {

// Nanoseconds one character takes on `line`.
int64_t CharacterTime(const hostport::LineSettings& line);

class Transmitter {
 public:
  struct Status {
    bool holdingEmpty = true;  // THRE
    bool idle = true;          // TEMT
    bool failed = false;  // the connection refused a byte, which was not sent; until Reset
  };

  // A byte written to the holding register at `now`.
  void Load(uint8_t byte);
  // Hands a waiting byte to `connection` when the line is free and works out the state
  // at `now`. Never waits.
  Status Work(hostport::HostConnection& connection, const hostport::LineSettings& line,
              int64_t now);
  // The next moment Work can find something changed; none when all has left.
  std::optional<int64_t> NextChange(int64_t now) const;
  bool Busy() const { return !failed_ && (waiting_.has_value() || busy_); }
  // A new connection: nothing is in flight on it.
  void Reset();

 private:
  std::optional<uint8_t> waiting_;  // in the holding register, not yet taken by the host
  bool busy_ = false;               // taken, not yet known to have left
  int64_t lineFreeAt_ = 0;          // when the shift register has sent its byte
  int64_t retryEvery_ = 0;          // how often to offer a byte the host did not take
  hostport::TransmitPacing pacing_ = hostport::TransmitPacing::kNone;
  bool queueEmpty_ = true;
  bool failed_ = false;
};

}  // namespace zz::pc
