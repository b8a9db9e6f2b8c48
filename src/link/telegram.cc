/*
 * Carries a request and its answer over the block link and takes in what the control reports in
 * between. TelegramTransact sends, then receives blocks until one does not start with M or X; that
 * one is checked against the expected code and copied to the caller. Telegrams starting with M or
 * X go to TelegramDispatchUnsolicited, which leaves them as flags and values in the shared layer
 * state. Both receiving paths fill the same work buffer, so a telegram must be used up before the
 * next receive.
 */
#include "link/telegram.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "link/block_link.h"
#include "link/control_text.h"
#include "link/link_stopwatch.h"
#include "link/telegram_byte_order.h"
#include "link/telegram_codes.h"
#include "link/telegram_state.h"

namespace zz {

// The request/answer exchange and sending without an answer.
namespace {

// The wait for an answer has no time limit (a control may think long); the operator can
// break it off with Escape once it has lasted this long.
constexpr uint16_t kEscapeAfterTicks = 10;

// Looks at the first letter only: "M_XX" passes here and is turned down later, by the full code
// lookup in TelegramDispatchUnsolicited.
bool IsUnsolicited(std::span<const uint8_t> telegram) {
  return !telegram.empty() && (telegram[0] == 'M' || telegram[0] == 'X');
}

std::span<uint8_t> WorkBuffer() { return TelegramLayer().workBuffer; }

// Sends, first taking in the control's block whenever it started one at the same time.
ResultCode SendThroughCollisions(std::span<const uint8_t> telegram) {
  // `telegram` must not lie in the work buffer, because a collision receives into that buffer
  // before the same telegram is sent again.
  for (;;) {
    ResultCode sent = LinkSendBlock(telegram);
    if (sent != kLinkCollision) return sent;
    size_t length = 0;
    ResultCode received = LinkReceiveAfterEnq(WorkBuffer(), length);
    if (received != kResultOk) return received;
    std::span<const uint8_t> block = WorkBuffer().first(length);
    if (!IsUnsolicited(block)) return kLinkCollision;
    // The result is not used, so an unknown M or X code does not stop the resend; in the wait for
    // an answer it ends the exchange.
    TelegramDispatchUnsolicited(block);
  }
}

// kResultOk once a received byte waits; kLinkNoAnswer when the control stays silent,
// kLinkNotOpen when the port is not open.
ResultCode AwaitAnswerStart() {
  if (!LinkIsOpen()) return kLinkNotOpen;
  if (!LinkInputEmpty()) return kResultOk;
  LinkPort& port = TheLinkPort();
  LinkStopwatch stopwatch(port);
  // The elapsed count is 16 bits wide and must exceed the limit, so a setting of 65535 never times
  // out; with 100 the wait ends at tick 101.
  const uint16_t limit = BlockLink().settings.answerTimeout;
  while (LinkIsOpen() && LinkInputEmpty()) {
    const uint16_t elapsed = stopwatch.ElapsedTicks();
    if (elapsed > kEscapeAfterTicks && port.EscapePressed()) return kTelegramUserAbort;
    if (elapsed > limit) return kLinkNoAnswer;
    port.ReleaseTimeSlice();
  }
  // The loop also ends when the port closes, which must not pass for a received byte.
  return LinkIsOpen() ? kResultOk : kLinkNotOpen;
}

}  // namespace

bool HasTelegramCode(std::span<const uint8_t> telegram, const char* code) {
  return telegram.size() >= kTelegramCodeLength &&
         std::memcmp(telegram.data(), code, kTelegramCodeLength) == 0;
}

ResultCode TelegramTransact(std::span<const uint8_t> request, std::span<uint8_t> answer,
                            size_t& answerLength) {
  // `answer` brings in the expected code and is overwritten later, so the code is saved first. The
  // zero fill terminates it and makes an empty `answer` accept any telegram.
  std::array<char, kTelegramCodeLength + 1> expected{};
  std::copy_n(answer.begin(), std::min(answer.size(), kTelegramCodeLength), expected.begin());
  bool anyAnswer = expected[0] == 0;

  if (ResultCode sent = SendThroughCollisions(request); sent != kResultOk) return sent;

  std::span<const uint8_t> telegram;
  for (;;) {
    // Each pass starts a new stopwatch, so an unsolicited telegram restarts both the time limit
    // and the delay before Escape works.
    if (ResultCode waited = AwaitAnswerStart(); waited != kResultOk) return waited;
    size_t length = 0;
    if (ResultCode received = LinkReceiveBlock(WorkBuffer(), length); received != kResultOk) {
      return received;
    }
    telegram = WorkBuffer().first(length);
    if (!IsUnsolicited(telegram)) break;
    if (ResultCode dispatched = TelegramDispatchUnsolicited(telegram); dispatched != kResultOk) {
      return dispatched;
    }
  }

  if (telegram.size() > answer.size()) return kLinkBlockTooLarge;
  answerLength = telegram.size();
  // The match comes before the error check: a caller that expects "T_ER", or takes any answer,
  // gets an error telegram as data with kResultOk.
  if (anyAnswer || HasTelegramCode(telegram, expected.data())) {
    std::copy(telegram.begin(), telegram.end(), answer.begin());
    return kResultOk;
  }
  if (IsErrorTelegram(telegram)) return ErrorTelegramResult(telegram);
  std::copy(telegram.begin(), telegram.end(), answer.begin());
  return kTelegramUnexpected;
}

ResultCode TelegramSend(std::span<const uint8_t> telegram) {
  return SendThroughCollisions(telegram);
}

ResultCode TelegramSendTBD(uint8_t errorNumber) {
  const std::array<uint8_t, 6> telegram = {'T', '_', 'B', 'D', 0x01, errorNumber};
  return TelegramSend(telegram);
}

// Unsolicited telegrams: what the control reports on its own, recorded for the services
// that read it.
namespace {

// Fields past the end of a short telegram read as 0.
uint8_t ByteAt(std::span<const uint8_t> telegram, size_t offset) {
  return offset < telegram.size() ? telegram[offset] : 0;
}

int32_t Int32At(std::span<const uint8_t> telegram, size_t offset) {
  uint32_t value = 0;
  // Bytes FF FF FF FE give -2; a telegram that ends after 00 01 gives 65536, as the missing low
  // bytes count as 0.
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | ByteAt(telegram, offset + i);
  return static_cast<int32_t>(value);
}

void StoreText(std::span<const uint8_t> telegram, size_t offset, UnsolicitedRecord& record) {
  auto& text = record.reportedText;
  size_t length = 0;
  // Stops at a NUL, at the end of the telegram (where ByteAt gives 0) or with one place left for
  // the terminator.
  while (length + 1 < text.size() && ByteAt(telegram, offset + length) != 0) {
    text[length] = static_cast<char>(telegram[offset + length]);
    ++length;
  }
  text[length] = '\0';
  record.reportedTextFlag = true;
}

}  // namespace

ResultCode TelegramDispatchUnsolicited(std::span<const uint8_t> telegram) {
  std::optional<uint16_t> number = FindUnsolicitedCode(telegram);
  if (!number) return kTelegramUnknown;

  TelegramLayerState& layer = TelegramLayer();
  UnsolicitedRecord& record = layer.unsolicited;
  switch (*number) {
    case kCodeMsc:
      for (size_t i = 0; i < record.changeMask.size(); ++i) {
        // Bits add up over several telegrams: 0x01 followed by 0x04 leaves 0x05. Bytes missing
        // from a short telegram change nothing.
        record.changeMask[i] |= ByteAt(telegram, 4 + i);
      }
      record.changeFlag = true;
      break;
    case kCodeMlb:
      record.logbookFlag = true;
      break;
    case kCodeMdr:
      record.dncState = kDncStateReady;
      break;
    case kCodeMtd:
      // Without a data area the data is dropped and the result is still kResultOk. Data longer
      // than the area is cut, and `length` holds what was stored. The subspan is valid because the
      // code lookup has already required four bytes.
      if (record.dataArea != nullptr) {
        std::span<const uint8_t> data = telegram.subspan(kTelegramCodeLength);
        size_t length = std::min(data.size(), record.dataArea->data.size());
        std::copy_n(data.begin(), length, record.dataArea->data.begin());
        record.dataArea->length = length;
      }
      break;
    case kCodeMri:
      record.reportedValue = Int32At(telegram, 4);
      record.reportedValueFlag = true;
      break;
    case kCodeXpc:
      // A 1 in byte 4 marks a number in bytes 6 to 9, stored in the same field as for "M_RI", so
      // the later report wins; otherwise a text starts at byte 5.
      if (ByteAt(telegram, 4) == 1) {
        record.reportedValue = Int32At(telegram, 6);
        record.reportedValueFlag = true;
      } else {
        StoreText(telegram, 5, record);
      }
      break;
    case kCodeXok:
      layer.pendingMessage = 0;
      break;
    case kCodeXer:
      layer.pendingMessage = ByteAt(telegram, 5);
      break;
    default:  // "M_TC", "M_CR", "M_TT": nothing to record
      break;
  }
  return kResultOk;
}

// Error telegrams received from the control.
namespace {
constexpr size_t kKindOffset = 4;
constexpr size_t kDetailOffset = 5;
constexpr size_t kMinimumErrorTelegram = 6;
constexpr uint8_t kKindText = 2;
}  // namespace

bool IsErrorTelegram(std::span<const uint8_t> telegram) {
  return HasTelegramCode(telegram, "T_ER") || HasTelegramCode(telegram, "T_BD");
}

ResultCode ErrorTelegramResult(std::span<const uint8_t> telegram) {
  // Six bytes guarantee that the kind and the first detail byte can be read. "T_BD", 1, 7 returns
  // 7.
  if (telegram.size() < kMinimumErrorTelegram) return kTelegramFormatError;
  if (telegram[kKindOffset] == kKindText) {
    auto& text = TelegramLayer().lastExtendedErrorText;
    std::span<const uint8_t> sent = telegram.subspan(kDetailOffset);
    size_t length = std::min(sent.size(), text.size() - 1);
    std::copy_n(sent.begin(), length, text.begin());
    text[length] = '\0';
    // The conversion gets only a pointer, so the terminator has to be in place before it.
    ConvertControlText(text.data());
    return kResultControlText;
  }
  uint8_t errorNumber = telegram[kDetailOffset];
  return errorNumber != 0 ? errorNumber : kTelegramFormatError;
}

}  // namespace zz
