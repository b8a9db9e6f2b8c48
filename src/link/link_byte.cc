/*
 * Adds and removes the DLE escape on top of the plain byte calls, which take the port handle from
 * the shared BlockLink() state.
 */
#include "link/link_byte.h"

#include "link/block_format.h"
#include "link/block_link_state.h"

namespace zz {

bool ReadPlainByte(uint8_t& byte, uint16_t timeoutTicks) {
  BlockLinkState& link = BlockLink();
  // Any result but kByte gives false, so callers see a failure as a time-out.
  return TheLinkPort().GetChar(link.handle, byte, timeoutTicks) == GetCharResult::kByte;
}

LinkByte ReadLinkByte(uint16_t timeoutTicks) {
  uint8_t byte = 0;
  if (!ReadPlainByte(byte, timeoutTicks)) return {};
  if (byte != kDle) return {LinkByteClass::kData, byte};
  if (!ReadPlainByte(byte, timeoutTicks)) return {};
  if (byte == kDle) return {LinkByteClass::kData, kDle};
  return {LinkByteClass::kControl, byte};
}

bool SendPlainByte(uint8_t value) {
  return TheLinkPort().PutChar(BlockLink().handle, value) == PortResult::kOk;
}

bool SendLinkByte(LinkByteClass kind, uint8_t value) {
  // A data 10h sent once would make the receiver take the next byte as control.
  if (kind == LinkByteClass::kControl || value == kDle) {
    if (!SendPlainByte(kDle)) return false;
  }
  return SendPlainByte(value);
}

}  // namespace zz
