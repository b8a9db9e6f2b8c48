/*
 * Finds the operator's text for a result by trying its sources in turn: the shared table, the two
 * texts kept here, the control's last extended error text, and finally the bare number, so the
 * message is never empty.
 */
#include "services/result_message.h"

#include "charset/cp437.h"
#include "common/result_text.h"
#include "link/telegram_state.h"

namespace zz {

namespace {

// Codes the program gives itself where the control's table has none.
std::string_view OwnText(ResultCode code) {
  // Static because the caller gets views into these strings, which must outlive the call.
  static const std::string incomplete = Cp437("Übertragung unvollständig (Größe stimmt nicht)");
  static const std::string packedDamaged = Cp437("Komprimierte Datei fehlerhaft übertragen");
  if (code == kResultFetchIncomplete) return incomplete;
  if (code == kResultFetchPackedDamaged) return packedDamaged;
  return {};
}

}  // namespace

std::string ResultMessage(ResultCode code) {
  std::string_view text = ResultText(code);
  if (text.empty()) text = OwnText(code);
  if (!text.empty()) return std::string(text);
  // Without an extended text, this code too falls through to its number.
  if (code == kResultControlText && !LastExtendedErrorText().empty()) {
    return std::string(LastExtendedErrorText());
  }
  return "Fehlernummer " + std::to_string(code);
}

}  // namespace zz
