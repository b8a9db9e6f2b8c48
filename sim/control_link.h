// The control's side of the block link: it takes the PC's blocks (answering the
// handshake, checking, acknowledging) and sends its own, with the repetitions and
// time-outs the PC expects of it (see wire_bytes.h for the framing).
#pragma once

#include <cstdint>

#include "sim/control_line.h"
#include "sim/sim_log.h"
#include "sim/wire_bytes.h"
#include "sim/wire_faults.h"

namespace zz::sim {

struct LinkTiming {
  Micros character = 1'000'000;    // any single expected byte (the PC's is 18 ticks)
  Micros acknowledge = 3'000'000;  // the PC's DLE '1' or NAK after a block
  Micros blockLimit = 20'000'000;  // longest a received text may take
  Micros retryPause = 100'000;     // before a repeated handshake
};

// Longest text the control stores; a longer one is still taken (and acknowledged) and
// reported as too long, so that its telegram can be refused.
inline constexpr size_t kMaxReceivedText = 4096;

class ControlLink {
 public:
  // `rate`: the control answers ENQ only while the PC's line is set to it (0: at any
  // rate, also where the line cannot tell its rate).
  ControlLink(ControlLine& line, uint32_t rate, WireFaults& faults, SimLog& log,
              LinkTiming timing = {});

  enum class End { kNone, kClosed, kStopped, kDeadline };
  struct Incoming {
    End end = End::kNone;  // kNone: `text` is a telegram
    Bytes text;
    bool tooLong = false;  // more than kMaxReceivedText bytes came; `text` holds the first
  };
  // Waits for the PC's next good block, as long as it takes or until `deadline` (when
  // not 0).
  Incoming Receive(Micros deadline = 0);

  enum class Sent { kOk, kFailed, kClosed, kStopped };
  Sent Send(std::span<const uint8_t> text);

  // The control is busy (resetting): everything that comes until `time` is dropped.
  End DropUntil(Micros time);

  Micros Now() { return line_.Now(); }

 private:
  enum class Step { kOk, kFailed, kClosed, kStopped };
  struct Got {
    Step step = Step::kOk;
    uint8_t byte = 0;
  };
  Got Next(Micros timeout);
  Step Put(std::span<const uint8_t> bytes);
  Step Put(std::initializer_list<uint8_t> bytes);
  bool Deaf();

  // After the PC's ENQ: DLE '0', then the block; kFailed when it never came whole.
  Step ReceiveAfterEnq(Incoming& incoming);
  // The text after DLE STX up to DLE ETX, and whether the check byte matched.
  Step ReceiveText(Incoming& incoming, bool& good);
  // The handshake is done: the block, until the PC acknowledges it.
  Step Transmit(std::span<const uint8_t> text);
  // The control's block in answer to the PC's ENQ (a send collision).
  void Collide();

  static Sent ToSent(Step step);

  ControlLine& line_;
  uint32_t rate_;
  WireFaults& faults_;
  SimLog& log_;
  LinkTiming timing_;
};

}  // namespace zz::sim
