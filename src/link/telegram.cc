// The request/answer exchange and sending without an answer.
#include <algorithm>
#include <array>
#include <cstring>

#include "link/block_link.h"
#include "link/link_stopwatch.h"
#include "link/telegram.h"
#include "link/telegram_state.h"

namespace zz {

namespace {

// The wait for an answer has no time limit (a control may think long); the operator can
// break it off with Escape once it has lasted this long.
constexpr uint16_t kEscapeAfterTicks = 10;

bool IsUnsolicited(std::span<const uint8_t> telegram) {
  return !telegram.empty() && (telegram[0] == 'M' || telegram[0] == 'X');
}

std::span<uint8_t> WorkBuffer() { return TelegramLayer().workBuffer; }

// Sends, first taking in the control's block whenever it started one at the same time.
ResultCode SendThroughCollisions(std::span<const uint8_t> telegram) {
  for (;;) {
    ResultCode sent = LinkSendBlock(telegram);
    if (sent != kLinkCollision) return sent;
    size_t length = 0;
    ResultCode received = LinkReceiveAfterEnq(WorkBuffer(), length);
    if (received != kResultOk) return received;
    std::span<const uint8_t> block = WorkBuffer().first(length);
    if (!IsUnsolicited(block)) return kLinkCollision;
    TelegramDispatchUnsolicited(block);
  }
}

// 0 once a received byte waits; 8 when the control stays silent, 13 when the port is
// not open.
ResultCode AwaitAnswerStart() {
  if (!LinkIsOpen()) return kLinkNotOpen;
  if (!LinkInputEmpty()) return kResultOk;
  LinkPort& port = TheLinkPort();
  LinkStopwatch stopwatch(port);
  const uint16_t limit = BlockLink().settings.answerTimeout;
  while (LinkIsOpen() && LinkInputEmpty()) {
    const uint16_t elapsed = stopwatch.ElapsedTicks();
    if (elapsed > kEscapeAfterTicks && port.EscapePressed()) return kTelegramUserAbort;
    if (elapsed > limit) return kLinkNoAnswer;
    port.ReleaseTimeSlice();
  }
  return LinkIsOpen() ? kResultOk : kLinkNotOpen;
}

}  // namespace

bool HasTelegramCode(std::span<const uint8_t> telegram, const char* code) {
  return telegram.size() >= kTelegramCodeLength &&
         std::memcmp(telegram.data(), code, kTelegramCodeLength) == 0;
}

ResultCode TelegramTransact(std::span<const uint8_t> request, std::span<uint8_t> answer,
                            size_t& answerLength) {
  std::array<char, kTelegramCodeLength + 1> expected{};
  std::copy_n(answer.begin(), std::min(answer.size(), kTelegramCodeLength), expected.begin());
  bool anyAnswer = expected[0] == 0;

  if (ResultCode sent = SendThroughCollisions(request); sent != kResultOk) return sent;

  std::span<const uint8_t> telegram;
  for (;;) {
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

}  // namespace zz
