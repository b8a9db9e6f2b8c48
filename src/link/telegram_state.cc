/*
 * Gives access to the telegram layer's single state object, which the functions here all reach
 * through `Instance()`.
 */
#include "link/telegram_state.h"

#include "base/run_state.h"

namespace zz {

namespace {
TelegramLayerState& Instance() { return OnePerRun<TelegramLayerState>(); }
}  // namespace

TelegramLayerState& TelegramLayer() { return Instance(); }

// Also drops the registered data area and sets the largest telegram back to 256.
void ResetTelegramLayer() { Instance() = TelegramLayerState{}; }

void ResetPendingMessage() { Instance().pendingMessage = 0; }

uint16_t MaxTelegramLength() { return Instance().maxTelegramLength; }

void SetMaxTelegramLength(uint16_t length) { Instance().maxTelegramLength = length; }

std::string_view LastExtendedErrorText() { return Instance().lastExtendedErrorText.data(); }

void RegisterTelegramDataArea(TelegramDataArea* area) {
  Instance().unsolicited.dataArea = area;
}

}  // namespace zz
