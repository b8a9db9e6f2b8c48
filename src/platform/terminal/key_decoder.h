// Turns the bytes a terminal sends into PC key codes. A lone ESC is the Escape key; ESC
// followed quickly by '[' or 'O' starts a cursor or function key sequence. The caller
// tells the two apart by time: when no byte follows within the escape time-out it calls
// `Timeout`. ESC and a printable character in the same read are what terminals send for
// Alt and that key: the Alt key (scan code, no character), not Escape. UTF-8 characters
// become their CP437 character.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/terminal/keys.h"

namespace zz::terminal {

class KeyDecoder {
 public:
  // Appends the keys that `byte` completes to `out`.
  void Feed(uint8_t byte, std::deque<KeyCode>& out);
  // No byte came within the escape time-out: a pending ESC is the Escape key, an
  // unfinished sequence is dropped.
  void Timeout(std::deque<KeyCode>& out);
  // The bytes fed from now on came in a read of their own.
  void BeginRead() { escapeInThisRead_ = false; }
  // In the middle of a sequence: the caller should wait at most the escape time-out.
  bool Pending() const { return state_ != State::kIdle; }

 private:
  enum class State { kIdle, kEscape, kCsi, kSkip, kCsiBracket, kSs3, kUtf8 };

  void FeedIdle(uint8_t byte, std::deque<KeyCode>& out);
  void FinishCsi(uint8_t final, std::deque<KeyCode>& out);

  State state_ = State::kIdle;
  bool escapeInThisRead_ = false;  // the pending ESC came in the read being fed
  bool altBracket_ = false;        // ESC and then '[' or 'O' in one read
  std::string sequence_;   // parameter bytes of a CSI sequence, or the UTF-8 bytes
  size_t utf8Missing_ = 0;
};

}  // namespace zz::terminal
