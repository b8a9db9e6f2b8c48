// Recovers the blocks of the control's link from the raw bytes of one direction, for
// the wire trace. A block on the wire:
//
//   DLE STX  text (each 10h doubled)  DLE ETX  check
//
// check = XOR of the text bytes (each once) and of ETX (03h); it is sent undoubled.
// A DLE followed by anything but DLE, ETX or STX inside the text stands for that byte,
// as the receiving side reads it. Bytes outside a block (ENQ, EOT, NAK, DLE '0',
// DLE '1') are handshakes and produce nothing here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zz::hostport {

struct DecodedBlock {
  std::vector<uint8_t> text;  // at most kMaxText bytes kept
  size_t length = 0;          // text bytes seen, also beyond kMaxText
  uint8_t check = 0;          // the check byte that came
  uint8_t expected = 0;       // the check byte the text calls for
};

class BlockDecoder {
 public:
  static constexpr size_t kMaxText = 4096;

  // Feeds one byte; the block this byte completed, if any.
  std::optional<DecodedBlock> Feed(uint8_t byte);

 private:
  enum class State { kIdle, kIdleDle, kText, kTextDle, kCheck };
  void Store(uint8_t byte);

  State state_ = State::kIdle;
  DecodedBlock block_;
};

}  // namespace zz::hostport
