/*
 * Logs in and out, reads the control's version and parameters, and sends numbered commands,
 * handing back the error of a failed exchange. Some calls leave state that later transfers depend
 * on: ReadParameters stores the feature flags, and SelectLargeBlocks raises the telegram length
 * until a successful Logout restores the default.
 */
#include "services/login_telegrams.h"

#include <algorithm>

#include "common/program_state.h"
#include "link/block_link.h"
#include "link/telegram_byte_order.h"
#include "link/telegram_state.h"
#include "services/telegram_request.h"

namespace zz {

namespace {

constexpr size_t kMaxUserNameLength = 15;
constexpr size_t kVersionAnswerCapacity = 68;
constexpr size_t kParameterAnswerCapacity = 256;
constexpr uint16_t kLogoutSettleMilliseconds = 100;
constexpr uint16_t kLargeTelegramLength = 1024;

ResultCode ExchangeForOk(const TelegramRequest& request) {
  TelegramAnswer answer("T_OK", kTelegramCapacity);
  return answer.Exchange(request);
}

}  // namespace

ResultCode Login(std::string_view user) {
  if (user == "DNC") ResetPendingMessage();
  return ExchangeForOk(TelegramRequest("A_LG").Text(user, kMaxUserNameLength));
}

ResultCode Logout(std::string_view user) {
  TelegramRequest request("A_LO");
  // An empty user leaves the field out altogether, so the request is the bare code.
  if (!user.empty()) request.Text(user, kMaxUserNameLength);
  const ResultCode result = ExchangeForOk(request);
  // The control needs a moment to close the login before the next one.
  TheLinkPort().DelayMilliseconds(kLogoutSettleMilliseconds);
  // A failed logout keeps the length in force, though the delay above runs either way.
  if (result == kResultOk) SetMaxTelegramLength(kDefaultMaxTelegramLength);
  return result;
}

ResultCode ReadVersion(VersionTexts& version) {
  TelegramAnswer answer("S_VR", kVersionAnswerCapacity);
  const ResultCode result = answer.Exchange(TelegramRequest("R_VR"));
  if (result != kResultOk) return result;
  // Each text ends at its NUL; a reply cut short ends the last one.
  std::span<const uint8_t> data = answer.Data();
  // "AB", NUL, "C" gives "AB" and moves on 3 bytes. A text without a NUL takes the rest, and those
  // after it become empty.
  for (std::string& text : version.texts) {
    auto end = std::find(data.begin(), data.end(), uint8_t{0});
    size_t length = static_cast<size_t>(end - data.begin());
    text.assign(data.begin(), data.begin() + std::min(length, kVersionTextLength));
    data = data.subspan(std::min(length + 1, data.size()));
  }
  return kResultOk;
}

ResultCode ReadParameters(ParameterRecord* record) {
  TelegramAnswer answer("S_PR", kParameterAnswerCapacity);
  const ResultCode result = answer.Exchange(TelegramRequest("R_PR"));
  if (result != kResultOk) return result;
  ParameterRecord received;
  std::span<const uint8_t> data = answer.Data();
  std::copy_n(data.begin(), std::min(data.size(), received.bytes.size()), received.bytes.begin());
  // Stored before the null test, so a caller can pass null just to refresh the flags.
  Program().controlFeatureFlags = received.FeatureFlags();
  if (record == nullptr) return kResultOk;
  for (size_t i = 0; i < received.numbers.size(); ++i) {
    received.numbers[i] = ReadBigEndian32(received.bytes, 4 * i);
  }
  received.shortNumbers[0] = ReadBigEndian16(received.bytes, 72);
  received.shortNumbers[1] = ReadBigEndian16(received.bytes, 74);
  *record = received;
  return kResultOk;
}

ResultCode ControlCommand(uint16_t number) {
  return ExchangeForOk(TelegramRequest("C_CC").Number16(number));
}

ResultCode SelectLargeBlocks() {
  const ResultCode result = ControlCommand(kCommandLargeBlocks);
  // Raised only once the control has agreed; file blocks then carry up to 1020 bytes.
  if (result == kResultOk) SetMaxTelegramLength(kLargeTelegramLength);
  return result;
}

}  // namespace zz
