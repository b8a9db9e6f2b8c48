// What the telegram layer keeps for the whole run: the state of pending messages, what
// the control's unsolicited telegrams reported, the last error text it sent, and the
// telegram size in force. One per run: `TelegramLayer()`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/telegram_sizes.h"

namespace zz {

inline constexpr size_t kExtendedErrorTextSize = 1019;  // text of an error telegram + NUL
inline constexpr size_t kReportedTextSize = 128;        // "X_PC" text + NUL
inline constexpr uint16_t kDefaultMaxTelegramLength = 256;
inline constexpr uint16_t kDncStateReady = 6;           // set by "M_DR"

// Where "M_TD" data goes, when a service has registered it.
struct TelegramDataArea {
  std::array<uint8_t, kTelegramCapacity - kTelegramCodeLength> data{};
  size_t length = 0;
};

struct UnsolicitedRecord {
  std::array<uint8_t, 4> changeMask{};  // "M_SC": ORed in
  bool changeFlag = false;
  bool logbookFlag = false;             // "M_LB"
  uint16_t dncState = 0;                // "M_DR"
  int32_t reportedValue = 0;            // "M_RI", "X_PC" kind 1
  bool reportedValueFlag = false;
  std::array<char, kReportedTextSize> reportedText{};  // "X_PC" other kinds
  bool reportedTextFlag = false;
  TelegramDataArea* dataArea = nullptr;  // not owned; "M_TD" is dropped without one
};

struct TelegramLayerState {
  uint8_t pendingMessage = 0;  // "X_OK" 0, "X_ER" its error number
  UnsolicitedRecord unsolicited;
  std::array<char, kExtendedErrorTextSize> lastExtendedErrorText{};
  uint16_t maxTelegramLength = kDefaultMaxTelegramLength;
  std::array<uint8_t, kTelegramCapacity> workBuffer{};  // every received telegram
};

TelegramLayerState& TelegramLayer();
void ResetTelegramLayer();

void ResetPendingMessage();

// The largest telegram, code included, that the PC sends with file data.
uint16_t MaxTelegramLength();
void SetMaxTelegramLength(uint16_t length);

// The converted text of the last error telegram of kind 2 (code page 850 letters).
std::string_view LastExtendedErrorText();

// Registers where "M_TD" data is kept (null: drop it). The area must outlive the
// registration.
void RegisterTelegramDataArea(TelegramDataArea* area);

}  // namespace zz
