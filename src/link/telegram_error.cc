// Error telegrams received from the control.
#include <algorithm>

#include "link/telegram.h"
#include "link/telegram_state.h"
#include "link/control_text.h"

namespace zz {

namespace {
constexpr size_t kKindOffset = 4;
constexpr size_t kDetailOffset = 5;
// Code, kind and one more byte: the error number or, for kind 2, the first byte of the text.
constexpr size_t kMinimumErrorTelegram = 6;
constexpr uint8_t kKindText = 2;
}  // namespace

bool IsErrorTelegram(std::span<const uint8_t> telegram) {
  return HasTelegramCode(telegram, "T_ER") || HasTelegramCode(telegram, "T_BD");
}

// Kind 2 keeps the text for `LastExtendedErrorText()`; for other kinds the number itself becomes
// the result.
ResultCode ErrorTelegramResult(std::span<const uint8_t> telegram) {
  if (telegram.size() < kMinimumErrorTelegram) return kTelegramFormatError;
  if (telegram[kKindOffset] == kKindText) {
    auto& text = TelegramLayer().lastExtendedErrorText;
    std::span<const uint8_t> sent = telegram.subspan(kDetailOffset);
    // Leaves room for the NUL, which the conversion gets no length in place of.
    size_t length = std::min(sent.size(), text.size() - 1);
    std::copy_n(sent.begin(), length, text.begin());
    text[length] = '\0';
    ConvertControlText(text.data());
    return kResultControlText;
  }
  uint8_t errorNumber = telegram[kDetailOffset];
  // A 0 would read as success to the caller.
  return errorNumber != 0 ? errorNumber : kTelegramFormatError;
}

}  // namespace zz
