// Byte-level access to the line for the block link: received bytes classified by the DLE
// escape, and bytes sent with it.
#pragma once

#include <cstdint>

namespace zz {

enum class LinkByteClass : uint8_t {
  kNothing = 0,  // no byte within the time-out (a DLE followed by a time-out is lost)
  kData = 1,     // a plain byte, or DLE DLE as one 10h
  kControl = 2,  // DLE followed by another byte: the value is that byte
};

struct LinkByte {
  LinkByteClass kind = LinkByteClass::kNothing;
  uint8_t value = 0;

  bool IsNothing() const { return kind == LinkByteClass::kNothing; }
  bool IsData(uint8_t byte) const { return kind == LinkByteClass::kData && value == byte; }
  bool IsControl(uint8_t byte) const { return kind == LinkByteClass::kControl && value == byte; }
};

// Reads from the link's port; each of the (at most two) byte waits uses `timeoutTicks`.
LinkByte ReadLinkByte(uint16_t timeoutTicks);

// Sends a control sequence as DLE and the byte, a data byte as itself (twice when 10h).
// False when the port is not open.
bool SendLinkByte(LinkByteClass kind, uint8_t value);

// A plain byte, outside the DLE escape (ENQ, EOT, NAK, the check byte).
bool SendPlainByte(uint8_t value);
// Reads one byte without classification; false on time-out.
bool ReadPlainByte(uint8_t& byte, uint16_t timeoutTicks);

}  // namespace zz
