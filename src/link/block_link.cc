// Receiving one block: the PC is the receiver.
#include "link/block_format.h"
#include "link/block_link.h"
#include "link/link_byte.h"
#include "link/link_stopwatch.h"

namespace zz {

namespace {

constexpr int kAttempts = 3;

// The receive variants differ only in these points.
struct ReceiveMode {
  bool afterEnq;  // the ENQ was read by the caller (send collision)
};

bool IsEnq(const LinkByte& byte) {
  return byte.value == kEnq && byte.kind != LinkByteClass::kNothing;
}

// The sender's request: 0 once its ENQ came.
ResultCode AwaitRequest() {
  BlockLinkState& link = BlockLink();
  uint8_t byte = 0;
  if (!ReadPlainByte(byte, link.settings.characterTimeout)) return kLinkNoTelegram;
  bool got = true;
  for (int extra = 0; extra < 2 && byte != kEnq; ++extra) {
    got = ReadPlainByte(byte, link.settings.characterTimeout);
  }
  if (!got) return kLinkNoTelegram;
  if (byte != kEnq) return kLinkNoEnq;
  return kResultOk;
}

// A sender that missed our DLE '0' repeats its ENQ: answer it at most twice more.
ResultCode AnswerRepeatedEnq() {
  BlockLinkState& link = BlockLink();
  for (int pass = 1; pass <= 2; ++pass) {
    if (!SendLinkByte(LinkByteClass::kControl, kAckReady)) return kLinkNotOpen;
    LinkByte byte = ReadLinkByte(link.settings.characterTimeout);
    if (byte.IsNothing()) return kLinkNoTextStart;
    if (byte.IsControl(kStx)) return kResultOk;
    if (!IsEnq(byte) && pass == 2) return kLinkBadControl;
  }
  return kResultOk;
}

// One attempt's wait for the start of the text. `retry` is set when the attempt
// is over without a result (the caller starts the next one).
ResultCode AwaitTextStart(int attempt, bool& retry) {
  BlockLinkState& link = BlockLink();
  retry = false;
  LinkByte byte = ReadLinkByte(link.settings.characterTimeout);
  if (byte.IsNothing()) {
    if (attempt == kAttempts) return kLinkNoTextStart;
    TheLinkPort().DelayMilliseconds(link.settings.retryDelay);
    retry = true;
    return kResultOk;
  }
  if (byte.IsControl(kStx)) return kResultOk;
  if (IsEnq(byte)) return AnswerRepeatedEnq();
  // Taken as a damaged DLE STX; the check byte decides.
  if (attempt == kAttempts) return kLinkBadControl;
  return kResultOk;
}

struct Text {
  uint8_t check = 0;  // DLE ETX brings its 03h in with the other bytes
  size_t count = 0;
  bool timedOut = false;
};

// The text up to DLE ETX. Bytes beyond the buffer are counted and dropped.
Text ReadText(std::span<uint8_t> buffer, ReceiveMode mode) {
  BlockLinkState& link = BlockLink();
  LinkStopwatch stopwatch(TheLinkPort());
  Text text;
  for (;;) {
    LinkByte byte = ReadLinkByte(link.settings.characterTimeout);
    if (!byte.IsNothing()) {
      text.check ^= byte.value;
      if (byte.IsControl(kEtx)) return text;
      if (text.count < buffer.size()) buffer[text.count] = byte.value;
      ++text.count;
    }
    bool testLimit = !mode.afterEnq || byte.IsNothing();
    if (testLimit && stopwatch.ElapsedTicks() > link.settings.blockTimeLimit) {
      SendLinkByte(LinkByteClass::kControl, kAckReady);
      text.timedOut = true;
      return text;
    }
  }
}

// After DLE '1' the sender ends with EOT. A missing EOT is tolerated once
// something came; silence is not.
ResultCode AwaitEot() {
  BlockLinkState& link = BlockLink();
  uint8_t byte = 0;
  if (!ReadPlainByte(byte, link.settings.characterTimeout)) return kLinkNoTelegram;
  if (byte == kEot) return kResultOk;
  for (int extra = 0; extra < 2; ++extra) {
    if (!ReadPlainByte(byte, link.settings.characterTimeout)) continue;
    if (byte == kEot) return kResultOk;
    if (byte != kEnq) return kLinkBadControl;
    // The sender missed our DLE '1'.
    SendLinkByte(LinkByteClass::kControl, kAckBlock);
  }
  return kResultOk;
}

ResultCode Receive(std::span<uint8_t> buffer, size_t& length, ReceiveMode mode) {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  if (!port.IsOpen(link.handle)) return kLinkNotOpen;
  if (!mode.afterEnq) {
    if (ResultCode request = AwaitRequest(); request != kResultOk) return request;
  }
  if (!SendLinkByte(LinkByteClass::kControl, kAckReady)) return kLinkNotOpen;

  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    bool retry = false;
    if (ResultCode start = AwaitTextStart(attempt, retry); start != kResultOk) return start;
    if (retry) continue;

    Text text = ReadText(buffer, mode);
    if (text.timedOut) {
      if (attempt == kAttempts) return kLinkTextTooSlow;
      continue;
    }

    // A lost check byte makes the block bad whatever the check would have been.
    uint8_t check = 0;
    bool good = ReadPlainByte(check, link.settings.characterTimeout);
    if (!good && (mode.afterEnq || attempt == kAttempts)) return kLinkTimeout;
    if (!mode.afterEnq && port.Overrun(link.handle)) {
      ++link.statistics.overruns;
      good = false;
    }
    good = good && check == text.check;
    if (!good) {
      if (!mode.afterEnq) ++link.statistics.blockRetries;
      SendPlainByte(kNak);
      if (attempt == kAttempts) return kLinkBadCheck;
      continue;
    }

    if (!SendLinkByte(LinkByteClass::kControl, kAckBlock)) return kLinkNotOpen;
    if (ResultCode end = AwaitEot(); end != kResultOk) return end;
    if (text.count > buffer.size()) return kLinkBlockTooLarge;
    length = text.count;
    return kResultOk;
  }
  return kLinkBadCheck;  // not reached: the third attempt always returns
}

}  // namespace

ResultCode LinkReceiveBlock(std::span<uint8_t> buffer, size_t& length) {
  return Receive(buffer, length, ReceiveMode{.afterEnq = false});
}

ResultCode LinkReceiveAfterEnq(std::span<uint8_t> buffer, size_t& length) {
  return Receive(buffer, length, ReceiveMode{.afterEnq = true});
}

}  // namespace zz
