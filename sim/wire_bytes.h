// The control's block framing, as it stands on the wire.
//
//   handshake   sender ENQ, receiver DLE '0' (ready)
//   block       DLE STX, text with every 10h doubled, DLE ETX, check byte
//   answer      receiver DLE '1' (good) or NAK (bad check byte); sender EOT after DLE '1'
//
// The check byte is the XOR of every text byte (counted once, before doubling) and of
// ETX; it is sent as it is, never doubled, so a check byte of 10h is one byte. Either side
// may start a block; when both send ENQ at once the PC gives way and takes the control's
// block first. An ENQ where an answer was due asks for that answer again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zz::sim {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kEnq = 0x05;
inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kReady = '0';     // after DLE
inline constexpr uint8_t kReceived = '1';  // after DLE

inline uint8_t BlockCheck(std::span<const uint8_t> text) {
  uint8_t check = kEtx;
  for (uint8_t byte : text) check ^= byte;
  return check;
}

// The block of `text` as the sender puts it on the wire.
inline Bytes EncodeBlock(std::span<const uint8_t> text) {
  Bytes frame = {kDle, kStx};
  frame.reserve(text.size() + 8);
  for (uint8_t byte : text) {
    frame.push_back(byte);
    if (byte == kDle) frame.push_back(kDle);
  }
  frame.insert(frame.end(), {kDle, kEtx, BlockCheck(text)});
  return frame;
}

}  // namespace zz::sim
