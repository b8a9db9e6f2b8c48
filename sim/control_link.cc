/*
 * Exchanges blocks with the PC over the line by a handshake in which each side answers the other.
 * Receive waits for the PC's ENQ, and ReceiveAfterEnq and ReceiveText carry that exchange to its
 * acknowledgement; Send makes the handshake from this side and hands the block to Transmit, which
 * Collide uses too. Reads go through Next and writes through Put, so a closed line or a stop comes
 * up as a Step that ends the exchange, while a time-out becomes kFailed and can often be retried.
 */
#include "sim/control_link.h"

#include <string>

namespace zz::sim {

namespace {
// How long the idle wait blocks before it looks again (nothing happens meanwhile).
constexpr Micros kIdleWait = 3'600'000'000;
constexpr int kTries = 3;
}  // namespace

ControlLink::ControlLink(ControlLine& line, uint32_t rate, WireFaults& faults, SimLog& log,
                         LinkTiming timing)
    : line_(line), rate_(rate), faults_(faults), log_(log), timing_(timing) {}

ControlLink::Got ControlLink::Next(Micros timeout) {
  const ControlLine::Read read = line_.ReadByte(timeout);
  switch (read.status) {
    case ControlLine::Status::kByte: return {Step::kOk, read.byte};
    case ControlLine::Status::kTimeout: return {Step::kFailed, 0};
    case ControlLine::Status::kClosed: return {Step::kClosed, 0};
    case ControlLine::Status::kStopped: return {Step::kStopped, 0};
  }
  return {Step::kFailed, 0};
}

ControlLink::Step ControlLink::Put(std::span<const uint8_t> bytes) {
  return line_.Write(bytes) ? Step::kOk : Step::kClosed;
}

ControlLink::Step ControlLink::Put(std::initializer_list<uint8_t> bytes) {
  return Put(std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

// Asks for the PC's rate at each call, as it may change between two ENQs. With rate_ 38400 a PC at
// 9600 is not heard; a reported 0 counts as a match.
bool ControlLink::Deaf() {
  if (rate_ == 0) return false;
  const uint32_t pcRate = line_.PcRate();
  return pcRate != 0 && pcRate != rate_;
}

ControlLink::Sent ControlLink::ToSent(Step step) {
  switch (step) {
    case Step::kOk: return Sent::kOk;
    case Step::kFailed: return Sent::kFailed;
    case Step::kClosed: return Sent::kClosed;
    case Step::kStopped: return Sent::kStopped;
  }
  return Sent::kFailed;
}

ControlLink::Incoming ControlLink::Receive(Micros deadline) {
  for (;;) {
    Micros wait = kIdleWait;
    if (deadline != 0) {
      wait = deadline - line_.Now();
      // Also taken when bytes are already waiting. The deadline is looked at only between
      // exchanges, so a block that has begun is finished first.
      if (wait <= 0) return {End::kDeadline};
    }
    const Got got = Next(wait);
    if (got.step == Step::kClosed) return {End::kClosed};
    if (got.step == Step::kStopped) return {End::kStopped};
    if (got.step != Step::kOk || got.byte != kEnq) continue;  // quiet line, or stray bytes
    // At another rate the PC's bytes are noise to the control: the rate search must
    // find the rate it runs at.
    if (Deaf()) continue;
    // Asked after the rate check, so only an ENQ the control can hear sets off the collision. The
    // PC must send ENQ again afterwards.
    if (faults_.CollideWithNextTelegram()) {
      Collide();
      continue;
    }
    Incoming incoming;
    const Step step = ReceiveAfterEnq(incoming);
    if (step == Step::kClosed) return {End::kClosed};
    if (step == Step::kStopped) return {End::kStopped};
    if (step == Step::kOk) {
      faults_.CountTelegram();
      return incoming;
    }
  }
}

ControlLink::Step ControlLink::ReceiveAfterEnq(Incoming& incoming) {
  // The answer the PC gets again when it sends ENQ where it expected one.
  uint8_t last = kReady;
  bool lastIsNak = false;
  auto repeatLast = [&] { return lastIsNak ? Put({kNak}) : Put({kDle, last}); };
  if (Step s = Put({kDle, kReady}); s != Step::kOk) return s;
  for (;;) {
    Got got = Next(timing_.character);
    if (got.step != Step::kOk) return got.step;
    if (got.byte == kEnq) {
      if (Step s = repeatLast(); s != Step::kOk) return s;
      continue;
    }
    // Other bytes are skipped, such as an EOT that follows a refused block; a pause longer than
    // timing_.character ends the exchange.
    if (got.byte != kDle) continue;
    got = Next(timing_.character);
    if (got.step != Step::kOk) return got.step;
    if (got.byte != kStx) continue;

    bool good = false;
    if (Step s = ReceiveText(incoming, good); s != Step::kOk) return s;
    if (good && faults_.RefuseReceivedBlock()) {
      log_.Note("fault: block from the PC answered with NAK");
      good = false;
    }
    if (!good) {
      lastIsNak = true;
      if (Step s = Put({kNak}); s != Step::kOk) return s;
      continue;  // the PC repeats from DLE STX
    }
    lastIsNak = false;
    last = kReceived;
    if (Step s = Put({kDle, kReceived}); s != Step::kOk) return s;
    // The EOT; an ENQ instead asks for the acknowledgement again. A missing EOT is
    // tolerated, as the PC tolerates it.
    for (int i = 0; i < kTries; ++i) {
      got = Next(timing_.character);
      if (got.step == Step::kClosed || got.step == Step::kStopped) return got.step;
      if (got.step != Step::kOk || got.byte == kEot) break;
      if (got.byte == kEnq) {
        if (Step s = repeatLast(); s != Step::kOk) return s;
      }
    }
    return Step::kOk;
  }
}

// The check byte is the XOR of kEtx and the text bytes, so "A_LO" gives 0x03 ^ 0x41 ^ 0x5F ^ 0x4C
// ^ 0x4F = 0x1E. kFailed ends the exchange without an answer, whereas kOk with `good` false makes
// the caller send NAK.
ControlLink::Step ControlLink::ReceiveText(Incoming& incoming, bool& good) {
  incoming.text.clear();
  incoming.tooLong = false;
  uint8_t check = kEtx;
  const Micros start = line_.Now();
  for (;;) {
    Got got = Next(timing_.character);
    if (got.step != Step::kOk) return got.step;
    uint8_t byte = got.byte;
    // A DLE inside the text comes doubled: DLE DLE passes both tests below and stores one 0x10.
    if (byte == kDle) {
      got = Next(timing_.character);
      if (got.step != Step::kOk) return got.step;
      byte = got.byte;
      if (byte == kEtx) break;
      if (byte == kStx) {  // the block started anew
        incoming.text.clear();
        incoming.tooLong = false;
        check = kEtx;
        continue;
      }
    }
    // Bytes past kMaxReceivedText still enter the check, or an overlong block would be refused
    // instead of acknowledged and flagged.
    check ^= byte;
    if (incoming.text.size() < kMaxReceivedText) {
      incoming.text.push_back(byte);
    } else {
      incoming.tooLong = true;
    }
    // Each byte may come just inside its own time-out, so the whole text needs a limit too. A new
    // DLE STX does not restart this clock.
    if (line_.Now() - start > timing_.blockLimit) return Step::kFailed;
  }
  // Read raw, so a DLE as check byte is not doubled. A time-out leaves `good` false and leads to a
  // NAK.
  const Got sent = Next(timing_.character);
  if (sent.step == Step::kClosed || sent.step == Step::kStopped) return sent.step;
  good = sent.step == Step::kOk && sent.byte == check;
  return Step::kOk;
}

// With the default timing a silent PC costs three waits of 1 s and two pauses of 0.1 s, 3.2 s in
// all. Only the handshake is repeated here: once Transmit has run, its result is final.
ControlLink::Sent ControlLink::Send(std::span<const uint8_t> text) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0 && !line_.SleepUntil(line_.Now() + timing_.retryPause)) return Sent::kStopped;
    if (Step s = Put({kEnq}); s != Step::kOk) return ToSent(s);
    // DLE '0'; the PC's own ENQ (it wanted to send too) means it gives way and its
    // DLE '0' follows.
    for (int i = 0; i < kTries; ++i) {
      Got got = Next(timing_.character);
      if (got.step == Step::kClosed || got.step == Step::kStopped) return ToSent(got.step);
      if (got.step != Step::kOk) break;
      if (got.byte == kEnq) continue;
      if (got.byte != kDle) continue;
      got = Next(timing_.character);
      if (got.step == Step::kClosed || got.step == Step::kStopped) return ToSent(got.step);
      if (got.step == Step::kOk && got.byte == kReady) return ToSent(Transmit(text));
    }
  }
  log_.Note("the PC did not take the control's block (no DLE '0')");
  return Sent::kFailed;
}

// A NAK or another DLE '0' brings the block again at once, up to three transmissions. Silence does
// not: after three waits, 9 s by default, the block is given up without a repetition.
ControlLink::Step ControlLink::Transmit(std::span<const uint8_t> text) {
  const Bytes clean = EncodeBlock(text);
  Bytes first = clean;
  // Damage goes into `first` alone, so a repetition carries the clean block.
  if (const char* damage = faults_.DamageSentBlock(first)) {
    log_.Note(std::string("fault: block to the PC sent with ") + damage);
  }
  for (int transmission = 0; transmission < kTries; ++transmission) {
    if (Step s = Put(transmission == 0 ? first : clean); s != Step::kOk) return s;
    bool repeat = false;
    for (int wait = 0; wait < kTries && !repeat; ++wait) {
      Got got = Next(timing_.acknowledge);
      if (got.step == Step::kClosed || got.step == Step::kStopped) return got.step;
      if (got.step != Step::kOk) continue;
      if (got.byte == kNak) {
        repeat = true;
      } else if (got.byte == kDle) {
        got = Next(timing_.character);
        if (got.step == Step::kClosed || got.step == Step::kStopped) return got.step;
        if (got.step != Step::kOk) continue;
        if (got.byte == kReceived) return Put({kEot});
        if (got.byte == kReady) repeat = true;  // the PC dropped the text and asks again
      }
    }
    if (!repeat) break;
  }
  log_.Note("the PC did not acknowledge the control's block");
  return Step::kFailed;
}

// Answers the PC's ENQ with an ENQ, then sends once the PC gives way with DLE '0'. Step results
// are dropped here: a closed line or a stop has to show at Receive's next read.
void ControlLink::Collide() {
  log_.Note("fault: the control sends at the same moment as the PC");
  log_.Telegram(false, faults_.CollisionText());
  if (Put({kEnq}) != Step::kOk) return;
  for (int i = 0; i < kTries; ++i) {
    Got got = Next(timing_.character);
    if (got.step != Step::kOk) return;
    if (got.byte != kDle) continue;
    got = Next(timing_.character);
    if (got.step != Step::kOk) return;
    if (got.byte == kReady) {
      Transmit(faults_.CollisionText());
      return;
    }
  }
}

// Reads instead of sleeping, so that bytes do not stay queued to be answered later. kNone means
// that `time` was reached.
ControlLink::End ControlLink::DropUntil(Micros time) {
  for (;;) {
    const Micros left = time - line_.Now();
    if (left <= 0) return End::kNone;
    const Got got = Next(left);
    if (got.step == Step::kClosed) return End::kClosed;
    if (got.step == Step::kStopped) return End::kStopped;
  }
}

}  // namespace zz::sim
