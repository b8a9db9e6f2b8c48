#include "link/block_link.h"

#include <string>

#include "link/block_format.h"
#include "link/link_byte.h"
#include "link/link_stopwatch.h"

namespace zz {

bool LinkIsOpen() { return TheLinkPort().IsOpen(BlockLink().handle); }

bool LinkInputEmpty() {
  const int handle = BlockLink().handle;
  LinkPort& port = TheLinkPort();
  return !port.IsOpen(handle) || port.InputEmpty(handle);
}

std::optional<UartType> LinkUartType() {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  if (!port.IsOpen(link.handle)) return std::nullopt;
  return port.UartTypeOf(link.handle);
}

TransferStatistics LinkGetStatistics() { return BlockLink().statistics; }

void LinkClearStatistics() { BlockLink().statistics = TransferStatistics{}; }

// Opening and closing the link, with the rate search.
namespace {

constexpr uint16_t kProbeTimeout = 2;  // ticks for the DLE '0' to a probing ENQ

uint16_t VectorOfIrq(int irq) {
  if (irq == 0) return 0;
  return static_cast<uint16_t>(irq < 8 ? irq + 0x08 : irq + 0x68);
}

// Leaves the UART as it was found and the link without a port.
void CloseAfterFailure() {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  port.RestoreLine(link.handle);
  port.Close(link.handle);
  link.handle = kNoLinkHandle;
}

// Shorter limits once the rate is known to carry a full text quickly.
uint16_t BlockTimeLimitForRate(int32_t baud) {
  if (baud >= 38400) return 18;
  if (baud >= 9600) return 54;
  return 180;
}

// A run killed in the middle of an exchange leaves the control finishing it: the rest
// of its block, then its wait for an acknowledgement that never comes, during which it
// answers no ENQ. Its bytes would meet this connection's first ENQ as a stray answer or
// a collision, and eat the probes of a rate search. So before the first ENQ what still
// arrives is read away: a line quiet from the start lets the connection go on at once;
// one that carried bytes must then stay quiet for as long as a sender waits for its
// acknowledgement (three waits and a character's time). A control that never stops
// sending is left to the handshake after a bound.
void AwaitQuietLine(LinkPort& port, int handle) {
  constexpr uint16_t kFirstLook = 4;
  constexpr uint16_t kQuietAfterLeftovers = 3 * 54 + 18;
  constexpr uint16_t kLimit = 20 * 18;
  uint8_t byte = 0;
  if (port.GetChar(handle, byte, kFirstLook) != GetCharResult::kByte) return;
  const LinkStopwatch waited(port);
  while (waited.ElapsedTicks() < kLimit) {
    const uint16_t left = static_cast<uint16_t>(kLimit - waited.ElapsedTicks());
    const uint16_t wait = left < kQuietAfterLeftovers ? left : kQuietAfterLeftovers;
    if (port.GetChar(handle, byte, wait) != GetCharResult::kByte) return;
  }
}

}  // namespace

ResultCode LinkOpen(std::string_view portName, int irq, int32_t& baud, char parity,
                    LineStart start) {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  // IRQs end at 15; anything above would name a vector past the slave controller.
  if (irq < 0 || irq > 15) return kLinkBadSettings;
  link.settings = BlockLinkSettings{};

  int opened = kNoLinkHandle;
  const PortResult result = port.Open(portName, VectorOfIrq(irq), opened);
  if (result == PortResult::kAlreadyOpen) {
    // The port is the link's own from an earlier open: go on with it. Opened by
    // anyone else, it is not ours to use.
    if (link.handle == kNoLinkHandle || !port.IsOpen(link.handle)) return kLinkCannotOpen;
  } else if (result != PortResult::kOk) {
    link.handle = kNoLinkHandle;
    return kLinkCannotOpen;
  } else {
    link.handle = opened;
  }
  port.SetDtr(link.handle, ModemSwitch::kOn);
  port.SetRts(link.handle, ModemSwitch::kOn);

  if (baud != 0) {
    if (port.SetLine(link.handle, baud, 8, parity, 1) != PortResult::kOk) {
      CloseAfterFailure();
      return kLinkBadSettings;
    }
    if (start == LineStart::kAfterQuiet) AwaitQuietLine(port, link.handle);
    return kResultOk;
  }

  // Each SetLine empties the receive buffer, so every probe starts clean. The control's
  // DLE '0' is not followed by a block: the first real block brings its own ENQ.
  bool quiet = start == LineStart::kAtOnce;
  for (int32_t rate : kRateSearchTable) {
    baud = rate;
    if (port.SetLine(link.handle, rate, 8, parity, 1) != PortResult::kOk) {
      CloseAfterFailure();
      return kLinkBadSettings;
    }
    if (!quiet) AwaitQuietLine(port, link.handle);
    quiet = true;
    if (!SendPlainByte(kEnq)) break;
    if (ReadLinkByte(kProbeTimeout).IsControl(kAckReady)) {
      link.settings.blockTimeLimit = BlockTimeLimitForRate(rate);
      return kResultOk;
    }
  }
  baud = 0;
  CloseAfterFailure();
  return kLinkNoAnswer;
}

namespace {

// A byte that could not be sent: on a closed port, the port is not open; on an open one
// the line does not take bytes (its host connection failed, the far end went away),
// and to the operator that is a control that does not answer, not a port never opened.
ResultCode SendFailure() {
  return TheLinkPort().IsOpen(BlockLink().handle) ? kLinkNoAnswer : kLinkNotOpen;
}

}  // namespace

ResultCode LinkClose() {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  if (!port.IsOpen(link.handle)) return kLinkNotOpen;
  port.RestoreLine(link.handle);
  port.Close(link.handle);
  link.handle = kNoLinkHandle;
  return kResultOk;
}

// Sending one block: the PC is the sender.
namespace {

constexpr int kTries = 3;

// ENQ until the control is ready: kResultOk ready, else the result of the send.
ResultCode Connect() {
  BlockLinkState& link = BlockLink();
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    if (!SendPlainByte(kEnq)) return SendFailure();
    LinkByte answer = ReadLinkByte(link.settings.characterTimeout);
    if (answer.IsControl(kAckReady)) return kResultOk;
    if (answer.IsControl(kAckBlock) || answer.IsData(kNak)) {
      SendPlainByte(kEot);
      return kLinkBadControl;
    }
    // The control wants to send at the same moment; its ENQ is consumed here.
    if (answer.IsData(kEnq)) return kLinkCollision;
    // Garbage: give the line time to settle. After a time-out the wait was enough.
    if (!answer.IsNothing() && attempt < kTries) {
      TheLinkPort().DelayMilliseconds(link.settings.retryDelay);
    }
  }
  return kLinkNoAnswer;
}

bool Transmit(std::span<const uint8_t> text) {
  if (!SendLinkByte(LinkByteClass::kControl, kStx)) return false;
  for (uint8_t byte : text) {
    if (!SendLinkByte(LinkByteClass::kData, byte)) return false;
  }
  if (!SendLinkByte(LinkByteClass::kControl, kEtx)) return false;
  return SendPlainByte(BlockCheck(text));
}

}  // namespace

ResultCode LinkSendBlock(std::span<const uint8_t> text) {
  BlockLinkState& link = BlockLink();
  if (ResultCode connected = Connect(); connected != kResultOk) return connected;

  for (int transmission = 1; transmission <= kTries; ++transmission) {
    if (!Transmit(text)) return SendFailure();
    bool repeat = false;
    for (int wait = 1; wait <= kTries && !repeat; ++wait) {
      LinkByte answer = ReadLinkByte(link.settings.acknowledgeTimeout);
      if (answer.IsControl(kAckBlock)) {
        SendPlainByte(kEot);
        return kResultOk;
      }
      if (answer.IsData(kNak)) {
        repeat = true;
      } else if (wait == kTries) {
        return answer.IsNothing() ? kLinkTimeout : kLinkNoAcknowledge;
      } else {
        // Ask the receiver to repeat its acknowledgement.
        if (!answer.IsNothing()) TheLinkPort().DelayMilliseconds(link.settings.retryDelay);
        if (!SendPlainByte(kEnq)) return SendFailure();
      }
    }
  }
  return kLinkThreeNaks;
}

// Receiving one block: the PC is the receiver.
namespace {

constexpr int kAttempts = 3;

// The receive variants differ only in these points.
struct ReceiveMode {
  bool afterEnq;  // the ENQ was read by the caller (send collision)
};

bool IsEnq(const LinkByte& byte) {
  return byte.value == kEnq && byte.kind != LinkByteClass::kNothing;
}

// The sender's request: kResultOk once its ENQ came.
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
    if (!SendLinkByte(LinkByteClass::kControl, kAckReady)) return SendFailure();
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
  if (!SendLinkByte(LinkByteClass::kControl, kAckReady)) return SendFailure();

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

    if (!SendLinkByte(LinkByteClass::kControl, kAckBlock)) return SendFailure();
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
