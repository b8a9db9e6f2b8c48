// The sending half of an emulated UART on its host connection: the holding register and
// the shift register. A byte written to the holding register waits there until the host
// connection takes it and the line is free; it then leaves through the shift register,
// which is busy for one character time (start bit, data bits, parity, stop bits) where
// the connection has a line with a rate. THRE and TEMT follow from this, so that the
// program's time limits start when its bytes have really left, not when they were queued.
//
// On a connection with no line behind it, a UART with its FIFO on sends what the program
// writes back to back in bursts of up to a FIFO's worth, as a 16550 empties its FIFO: the
// first byte after a wait leaves at once, the ones after it when the burst is full or
// when the program next waits or does anything else with the port (`flush`), so no byte
// reaches the far end later than the program's next wait, and a byte no longer costs the
// host a write of its own.
#pragma once

#include <array>
#include <cstddef>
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
  static constexpr size_t kBurstSize = 16;

  // Hands a waiting byte to `connection` when the line is free and works out the state
  // at `now`. Never waits. `gather`: bytes may wait in a burst (the FIFO is on); `flush`:
  // the burst goes now.
  Status Work(hostport::HostConnection& connection, const hostport::LineSettings& line,
              int64_t now, bool gather = false, bool flush = true);
  // The next moment Work can find something changed; none when all has left.
  std::optional<int64_t> NextChange(int64_t now) const;
  bool Busy() const { return !failed_ && (waiting_.has_value() || busy_ || burstSize_ > 0); }
  // Bytes wait in the burst, or the next ones would join it: the next wait must flush.
  bool BurstWaiting() const { return !failed_ && (burstSize_ > 0 || burstOpen_); }
  // A new connection: nothing is in flight on it.
  void Reset();

 private:
  // Moves the holding register's byte into the burst; false when there was none or no room.
  bool TakeWaiting();
  // Hands the burst to `connection`; false when it failed.
  bool SendBurst(hostport::HostConnection& connection);

  std::optional<uint8_t> waiting_;  // in the holding register, not yet taken by the host
  std::array<uint8_t, kBurstSize> burst_{};  // taken from the holding register, not yet sent
  size_t burstSize_ = 0;
  bool burstOpen_ = false;  // bytes written now join the burst instead of leaving
  bool stalled_ = false;    // the host did not take the whole burst last time
  bool busy_ = false;               // taken, not yet known to have left
  int64_t lineFreeAt_ = 0;          // when the shift register has sent its byte
  int64_t retryEvery_ = 0;          // how often to offer a byte the host did not take
  hostport::TransmitPacing pacing_ = hostport::TransmitPacing::kNone;
  bool queueEmpty_ = true;
  bool failed_ = false;
};

}  // namespace zz::pc
