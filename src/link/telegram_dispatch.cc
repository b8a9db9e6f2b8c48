// Unsolicited telegrams: what the control reports on its own, recorded for the services
// that read it.
#include <algorithm>

#include "link/telegram.h"
#include "link/telegram_byte_order.h"
#include "link/telegram_codes.h"
#include "link/telegram_state.h"

namespace zz {

namespace {

// Fields past the end of a short telegram read as 0.
uint8_t ByteAt(std::span<const uint8_t> telegram, size_t offset) {
  return offset < telegram.size() ? telegram[offset] : 0;
}

// Reads four bytes with the highest first. Missing bytes become zeros at the low end: a field
// holding only 01h 02h gives 0x01020000.
int32_t Int32At(std::span<const uint8_t> telegram, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | ByteAt(telegram, offset + i);
  return static_cast<int32_t>(value);
}

// Copies up to the first zero byte. `ByteAt` also gives 0 past the end, so the loop stops there
// before the direct index could leave the telegram. At most 127 characters fit in front of the
// NUL.
void StoreText(std::span<const uint8_t> telegram, size_t offset, UnsolicitedRecord& record) {
  auto& text = record.reportedText;
  size_t length = 0;
  while (length + 1 < text.size() && ByteAt(telegram, offset + length) != 0) {
    text[length] = static_cast<char>(telegram[offset + length]);
    ++length;
  }
  text[length] = '\0';
  record.reportedTextFlag = true;
}

}  // namespace

// Returns `kTelegramUnknown` with the record untouched when the code is not in the unsolicited
// group; a known code gives `kResultOk` even if its fields are missing.
ResultCode TelegramDispatchUnsolicited(std::span<const uint8_t> telegram) {
  std::optional<uint16_t> number = FindUnsolicitedCode(telegram);
  if (!number) return kTelegramUnknown;

  TelegramLayerState& layer = TelegramLayer();
  UnsolicitedRecord& record = layer.unsolicited;
  switch (*number) {
    case kCodeMsc:
      for (size_t i = 0; i < record.changeMask.size(); ++i) {
        // Bits from earlier telegrams stay set: 01h followed by 02h leaves 03h.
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
      if (record.dataArea != nullptr) {
        // The lookup needs four bytes to succeed, so the data starts inside the telegram or, for a
        // bare code, at its end with length 0.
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
      // Byte 4 is the kind. The value of kind 1 starts at byte 6, the text of the others at byte
      // 5.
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
      // The number follows the byte at offset 4; without it the result is 0, as after "X_OK".
      layer.pendingMessage = ByteAt(telegram, 5);
      break;
    default:  // "M_TC", "M_CR", "M_TT": nothing to record
      break;
  }
  return kResultOk;
}

}  // namespace zz
