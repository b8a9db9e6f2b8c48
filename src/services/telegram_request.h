// Building request telegrams: the code, then data. Texts go in NUL-terminated, numbers
// big-endian, as the control reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "link/telegram.h"

namespace zz {

class TelegramRequest {
 public:
  explicit TelegramRequest(std::string_view code) : bytes_(code.begin(), code.end()) {}

  // The text cut to `maxLength` characters, then its NUL.
  TelegramRequest& Text(std::string_view text, size_t maxLength) {
    text = text.substr(0, maxLength);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return *this;
  }
  TelegramRequest& Byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  TelegramRequest& Number16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    bytes_.push_back(static_cast<uint8_t>(value));
    return *this;
  }

  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// An answer buffer of `capacity` bytes that expects `code` ("" for any telegram).
class TelegramAnswer {
 public:
  TelegramAnswer(const char* code, size_t capacity) : bytes_(capacity, 0) {
    for (size_t i = 0; i < kTelegramCodeLength && code[i] != 0 && i < capacity; ++i) {
      bytes_[i] = static_cast<uint8_t>(code[i]);
    }
  }
  // Sends `request` and takes the answer into this buffer.
  ResultCode Exchange(const TelegramRequest& request) {
    length_ = 0;
    return TelegramTransact(request.Bytes(), bytes_, length_);
  }
  // Expects `code` again for the next exchange.
  void Expect(const char* code) {
    for (size_t i = 0; i < kTelegramCodeLength; ++i) bytes_[i] = static_cast<uint8_t>(code[i]);
  }
  void ExpectAny() { bytes_[0] = 0; }

  std::span<const uint8_t> Telegram() const { return std::span(bytes_).first(length_); }
  std::span<const uint8_t> Data() const {
    return length_ > kTelegramCodeLength ? Telegram().subspan(kTelegramCodeLength)
                                         : std::span<const uint8_t>();
  }
  bool Is(const char* code) const { return HasTelegramCode(Telegram(), code); }

 private:
  std::vector<uint8_t> bytes_;
  size_t length_ = 0;
};

}  // namespace zz
