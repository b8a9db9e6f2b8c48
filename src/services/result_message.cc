/*
 * Tries ResultText, then for kResultControlText the last extended error text, then the number, so
 * the message is never empty.
 */
#include "services/result_message.h"

#include "common/result_text.h"
#include "link/telegram_state.h"

namespace zz {

std::string ResultMessage(ResultCode code) {
  std::string_view text = ResultText(code);
  if (!text.empty()) return std::string(text);
  if (code == kResultControlText && !LastExtendedErrorText().empty()) {
    return std::string(LastExtendedErrorText());
  }
  return "Fehlernummer " + std::to_string(code);
}

}  // namespace zz
