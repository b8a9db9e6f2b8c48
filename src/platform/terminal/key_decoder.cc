#include "platform/terminal/key_decoder.h"

#include <string_view>

#include "charset/cp437.h"
#include "platform/terminal/pc_key_codes.h"

namespace zz::terminal {

namespace {

// Longer parameter strings than this are no key sequence we know.
constexpr size_t kMaxSequence = 16;

// The first number of a CSI parameter string ("15;2" gives 15), 0 if none.
int FirstParameter(std::string_view parameters) {
  int value = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 1000) return 0;
  }
  return value;
}

// Keys that share their final byte in CSI and SS3 form; 0 if `final` is none of them.
KeyCode KeyOfFinal(uint8_t final) {
  switch (final) {
    case 'A': return kUpKey;
    case 'B': return kDownKey;
    case 'C': return kRightKey;
    case 'D': return kLeftKey;
    case 'H': return kHomeKey;
    case 'F': return kEndKey;
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    default: return 0;
  }
}

// The keys of "CSI n ~".
KeyCode KeyOfTilde(int number) {
  switch (number) {
    case 1: case 7: return kHomeKey;
    case 2: return kInsertKey;
    case 3: return kDeleteKey;
    case 4: case 8: return kEndKey;
    case 5: return kPageUpKey;
    case 6: return kPageDownKey;
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(number - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(number - 11);
    case 23: case 24: return FunctionKey(number - 12);
    default: return 0;
  }
}

void Emit(KeyCode key, std::deque<KeyCode>& out) {
  if (key != 0) out.push_back(key);
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte, std::deque<KeyCode>& out) {
  switch (state_) {
    case State::kIdle:
      FeedIdle(byte, out);
      return;
    case State::kEscape:
      altBracket_ = escapeInThisRead_;
      if (byte == '[') {
        state_ = State::kCsi;
        sequence_.clear();
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (escapeInThisRead_ && byte >= 0x20 && byte <= 0x7E) {
        state_ = State::kIdle;
        out.push_back(AltKey(byte));
      } else {
        // ESC and then an ordinary key (or another ESC): both are keys of their own.
        state_ = State::kIdle;
        out.push_back(kEscapeKey);
        FeedIdle(byte, out);
      }
      return;
    case State::kCsi:
      if (byte == '[' && sequence_.empty()) {  // Linux console F1..F5: ESC [ [ A..E
        state_ = State::kCsiBracket;
      } else if (byte >= 0x20 && byte <= 0x3F) {
        sequence_ += static_cast<char>(byte);
        if (sequence_.size() > kMaxSequence) state_ = State::kSkip;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kIdle;
        FinishCsi(byte, out);
      } else {
        state_ = State::kIdle;  // broken sequence: dropped
      }
      return;
    case State::kSkip:
      if (byte < 0x20 || byte > 0x3F) state_ = State::kIdle;  // its final byte, or garbage
      return;
    case State::kCsiBracket:
      state_ = State::kIdle;
      if (byte >= 'A' && byte <= 'E') Emit(FunctionKey(byte - 'A' + 1), out);
      return;
    case State::kSs3:
      state_ = State::kIdle;
      Emit(byte == 'M' ? kEnterKey : KeyOfFinal(byte), out);
      return;
    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {  // not a continuation: the character is lost
        state_ = State::kIdle;
        FeedIdle(byte, out);
        return;
      }
      sequence_ += static_cast<char>(byte);
      if (--utf8Missing_ == 0) {
        state_ = State::kIdle;
        std::string cp437 = Cp437FromUtf8(sequence_);
        // '?' stands for a character CP437 does not have: no key
        if (cp437.size() == 1 && cp437[0] != '?') out.push_back(KeyFromByte(static_cast<uint8_t>(cp437[0])));
      }
      return;
  }
}

void KeyDecoder::FeedIdle(uint8_t byte, std::deque<KeyCode>& out) {
  if (byte == kEscape) {
    state_ = State::kEscape;
    escapeInThisRead_ = true;
    sequence_.clear();
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::kUtf8;
    sequence_.assign(1, static_cast<char>(byte));
    utf8Missing_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  } else if (byte >= 0x80) {
    // a stray continuation or invalid lead byte: no character
  } else {
    out.push_back(KeyFromByte(byte));
  }
}

void KeyDecoder::FinishCsi(uint8_t final, std::deque<KeyCode>& out) {
  if (final == '~') {
    Emit(KeyOfTilde(FirstParameter(sequence_)), out);
  } else if (final == 'Z') {
    out.push_back(kShiftTabKey);
  } else {
    Emit(KeyOfFinal(final), out);  // modifiers ("1;5A") are ignored
  }
}

void KeyDecoder::Timeout(std::deque<KeyCode>& out) {
  // ESC alone, or ESC and then '[' or 'O' typed by hand: the Escape key; sent together,
  // they were Alt and that key.
  const bool bracketOnly = state_ == State::kSs3 || (state_ == State::kCsi && sequence_.empty());
  if (state_ == State::kEscape) {
    out.push_back(kEscapeKey);
  } else if (bracketOnly) {
    out.push_back(altBracket_ ? AltKey(state_ == State::kSs3 ? 'O' : '[') : kEscapeKey);
  }
  state_ = State::kIdle;
  sequence_.clear();
}

}  // namespace zz::terminal
