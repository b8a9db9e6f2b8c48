// The sending half of an emulated UART on its host connection. Where the connection has
// a line with a rate (a serial device, a network serial server), each byte is handed on
// as soon as there is room and is taken to leave the line one character time (start bit,
// data bits, parity, stop bits) after the one before it; THRE and TEMT follow from those
// times, so that the program's time limits start when its bytes have really left, not
// when they were queued. Room is the holding and shift registers of a UART without FIFO,
// and with the FIFO on a FIFO's worth (64 bytes to a network serial server, which buffers
// more; at most 20 ms of line time) that refills when half of it has left: a program
// that polls THRE byte by byte then keeps the line busy back to back even when the host
// wakes it late, and is woken once per half FIFO.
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

  // Bytes that may be on their way at once: a FIFO's worth where the FIFO is on, but no
  // more than a short stretch of line time; the holding and shift registers otherwise.
  static size_t FifoDepth(int64_t characterTime, hostport::TransmitPacing pacing);
  static constexpr size_t kShiftAndHolding = 2;
  static constexpr size_t kServerRunAhead = 64;
  size_t BurstLimit() const;
  // Bytes handed on that have not left the line yet, by the character time.
  size_t Backlog(int64_t now) const;
  // Whether a byte may be handed on now. Once the queue is full, room comes back only
  // when half of it has left, so that the program is woken once per half queue and not
  // once per byte.
  bool HasRoom(int64_t now);

  std::optional<uint8_t> waiting_;  // in the holding register, not yet taken by the host
  std::array<uint8_t, kServerRunAhead> burst_{};  // taken from the holding register, not yet sent
  size_t burstSize_ = 0;
  bool burstOpen_ = false;  // bytes written now join the burst instead of leaving
  bool stalled_ = false;    // the host did not take the whole burst last time
  bool busy_ = false;               // taken, not yet known to have left
  int64_t lineFreeAt_ = 0;          // when the shift register has sent its byte
  int64_t retryEvery_ = 0;          // how often to offer a byte the host did not take
  hostport::TransmitPacing pacing_ = hostport::TransmitPacing::kNone;
  size_t kernelQueued_ = 0;  // what the serial device's output queue held (kOutputQueue)
  int64_t characterTime_ = 0;
  size_t depth_ = kShiftAndHolding;
  bool refilling_ = true;
  bool failed_ = false;
};

}  // namespace zz::pc
