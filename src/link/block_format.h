// Block framing on the serial line to the control.
//
// One block carries one telegram in one direction; the side that starts it is the sender:
//
//   sender                         receiver
//   ENQ                     ->
//                           <-     DLE '0'          ready
//   DLE STX text DLE ETX BCC ->
//                           <-     DLE '1' | NAK    block good | repeat from DLE STX
//   EOT                     ->                     (after DLE '1' only)
//
// Inside the text every data byte 10h (DLE) is sent twice, so DLE followed by anything
// but DLE is always a control sequence and the text needs no length field. BCC is the XOR
// of the text bytes (each counted once, before doubling) and of ETX; the framing DLEs are
// not part of it. BCC follows DLE ETX unescaped, even when it is 10h: the receiver reads
// it as a plain byte. An empty text is DLE STX DLE ETX 03h. "T_OK" goes out as
//   10 02 54 5F 4F 4B 10 03 0C.
// There is no flow control: XON/XOFF are ordinary data.
#pragma once

#include <cstdint>
#include <span>

namespace zz {

inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kEot = 0x04;
inline constexpr uint8_t kEnq = 0x05;
inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kAckReady = '0';  // DLE '0': receiver ready
inline constexpr uint8_t kAckBlock = '1';  // DLE '1': block received correctly

// The block check byte of a text.
inline uint8_t BlockCheck(std::span<const uint8_t> text) {
  uint8_t check = kEtx;
  for (uint8_t byte : text) check ^= byte;
  return check;
}

}  // namespace zz
