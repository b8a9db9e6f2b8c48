// The BIOS keyboard buffer: sixteen words at 40:1E..40:3D used as a ring, with the head
// word at 40:1A and the tail word at 40:1C holding offsets into it. Head equal to tail
// means empty, so it holds fifteen keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/terminal/keys.h"

namespace zz::pc {

inline constexpr uint16_t kBdaKeyboardHead = 0x1A;
inline constexpr uint16_t kBdaKeyboardTail = 0x1C;
inline constexpr uint16_t kBdaKeyboardStart = 0x1E;

class KeyboardBuffer {
 public:
  static constexpr int kSlots = 16;

  bool Empty() const { return head_ == tail_; }
  bool Full() const { return (tail_ + 1) % kSlots == head_; }
  bool Push(terminal::KeyCode key) {
    if (Full()) return false;
    keys_[tail_] = key;
    tail_ = (tail_ + 1) % kSlots;
    return true;
  }
  std::optional<terminal::KeyCode> Pop() {
    if (Empty()) return std::nullopt;
    terminal::KeyCode key = keys_[head_];
    head_ = (head_ + 1) % kSlots;
    return key;
  }
  uint16_t HeadWord() const { return static_cast<uint16_t>(kBdaKeyboardStart + 2 * head_); }
  uint16_t TailWord() const { return static_cast<uint16_t>(kBdaKeyboardStart + 2 * tail_); }

 private:
  std::array<terminal::KeyCode, kSlots> keys_{};
  int head_ = 0;
  int tail_ = 0;
};

}  // namespace zz::pc
