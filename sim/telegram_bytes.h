// Telegram layout as the control reads and writes it: a 4-character code ("R_FL"),
// then data; numbers big-endian, texts NUL-terminated. The error telegram is
// "T_ER" (or "T_BD"), then 1 and an error number, or 2 and a NUL-terminated text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/wire_bytes.h"

namespace zz::sim {

inline constexpr size_t kCodeLength = 4;

// The code of a telegram; empty when it is shorter than a code.
inline std::string_view CodeOf(std::span<const uint8_t> telegram) {
  if (telegram.size() < kCodeLength) return {};
  return {reinterpret_cast<const char*>(telegram.data()), kCodeLength};
}

inline Bytes MakeTelegram(std::string_view code) { return Bytes(code.begin(), code.end()); }

inline void PutText(Bytes& telegram, std::string_view text) {
  telegram.insert(telegram.end(), text.begin(), text.end());
  telegram.push_back(0);
}

inline void PutU32(Bytes& telegram, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) telegram.push_back(static_cast<uint8_t>(value >> shift));
}

inline void PutU16(Bytes& telegram, uint16_t value) {
  telegram.push_back(static_cast<uint8_t>(value >> 8));
  telegram.push_back(static_cast<uint8_t>(value));
}

inline Bytes ErrorTelegram(int number) {
  Bytes telegram = MakeTelegram("T_ER");
  telegram.push_back(1);
  telegram.push_back(static_cast<uint8_t>(number));
  return telegram;
}

inline Bytes ErrorTextTelegram(std::string_view text) {
  Bytes telegram = MakeTelegram("T_ER");
  telegram.push_back(2);
  PutText(telegram, text);
  return telegram;
}

// A request's single text parameter: the data after the code up to its NUL, and what
// follows the NUL. None when there is no NUL.
struct TextParameter {
  std::string text;
  std::span<const uint8_t> rest;
};

inline std::optional<TextParameter> ReadTextParameter(std::span<const uint8_t> telegram) {
  if (telegram.size() < kCodeLength) return std::nullopt;
  const std::span<const uint8_t> data = telegram.subspan(kCodeLength);
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == 0) {
      return TextParameter{std::string(data.begin(), data.begin() + static_cast<ptrdiff_t>(i)),
                           data.subspan(i + 1)};
    }
  }
  return std::nullopt;
}

}  // namespace zz::sim
