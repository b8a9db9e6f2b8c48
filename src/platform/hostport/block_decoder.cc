/*
 * Decodes one direction of the link a byte at a time with a small state machine. State and the
 * partial block live between calls to Feed, so the input may be split anywhere. A block comes out
 * on its check byte even when that byte is wrong; the caller compares check with expected.
 */
#include "platform/hostport/block_decoder.h"

#include <utility>

namespace zz::hostport {

namespace {
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kDle = 0x10;
}  // namespace

void BlockDecoder::Store(uint8_t byte) {
  // Runs past the kMaxText limit too, so the check stays right for a text that is cut. For "A_LO"
  // the XOR is 1Dh, and ETX makes it 1Eh.
  block_.expected ^= byte;
  if (block_.text.size() < kMaxText) block_.text.push_back(byte);
  ++block_.length;
}

std::optional<DecodedBlock> BlockDecoder::Feed(uint8_t byte) {
  switch (state_) {
    case State::kIdle:
      if (byte == kDle) state_ = State::kIdleDle;
      return std::nullopt;
    case State::kIdleDle:
      if (byte == kStx) {
        block_ = DecodedBlock{};
        state_ = State::kText;
      } else {
        state_ = State::kIdle;
      }
      return std::nullopt;
    case State::kText:
      if (byte == kDle) {
        state_ = State::kTextDle;
      } else {
        Store(byte);
      }
      return std::nullopt;
    case State::kTextDle:
      if (byte == kEtx) {
        block_.expected ^= kEtx;
        state_ = State::kCheck;
      } else if (byte == kStx) {
        block_ = DecodedBlock{};  // a new start: the sender began again
        state_ = State::kText;
      } else {
        Store(byte);
        state_ = State::kText;
      }
      return std::nullopt;
    case State::kCheck: {
      block_.check = byte;
      state_ = State::kIdle;
      return std::exchange(block_, DecodedBlock{});
    }
  }
  return std::nullopt;
}

}  // namespace zz::hostport
