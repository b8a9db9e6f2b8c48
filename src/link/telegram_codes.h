// The protocol's telegram codes with their numbers, kept as the control lists them:
// grouped by class letter in the order A, T, R, S, C, then M and X together. Only the
// unsolicited M and X group is looked up at run time; the other codes are sent and
// expected as literal strings. "T_FD" and "C_CC" are used but have no number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zz {

struct TelegramCode {
  uint16_t number;
  char text[5];  // four characters and a NUL

  std::string_view code() const { return {text, 4}; }
};

inline constexpr size_t kTelegramCodeCount = 82;
inline constexpr size_t kUnsolicitedCodeCount = 11;

// Numbers of the unsolicited group, by which the dispatch acts.
inline constexpr uint16_t kCodeMsc = 70;  // "M_SC" change mask
inline constexpr uint16_t kCodeMlb = 71;  // "M_LB" logbook entry
inline constexpr uint16_t kCodeMtc = 72;  // "M_TC"
inline constexpr uint16_t kCodeMcr = 73;  // "M_CR"
inline constexpr uint16_t kCodeMdr = 74;  // "M_DR" DNC ready
inline constexpr uint16_t kCodeMtt = 75;  // "M_TT"
inline constexpr uint16_t kCodeMtd = 76;  // "M_TD" data for a registered area
inline constexpr uint16_t kCodeMri = 77;  // "M_RI" reported value
inline constexpr uint16_t kCodeXpc = 78;  // "X_PC" reported value or text
inline constexpr uint16_t kCodeXok = 79;  // "X_OK" message acknowledged
inline constexpr uint16_t kCodeXer = 80;  // "X_ER" message failed

// All codes in stored order.
std::span<const TelegramCode> TelegramCodes();

// The M and X group in stored order: "M_SC", "M_LB", "M_TC", "M_CR", "M_DR", "X_PC",
// "X_OK", "X_ER", "M_RI", "M_TT", "M_TD".
std::span<const TelegramCode> UnsolicitedTelegramCodes();

// The number of the unsolicited code in the first four bytes of `telegram`; none for
// any other code and for telegrams shorter than four bytes.
std::optional<uint16_t> FindUnsolicitedCode(std::span<const uint8_t> telegram);

// The number of any code of the table.
std::optional<uint16_t> TelegramCodeNumber(std::string_view code);

}  // namespace zz
