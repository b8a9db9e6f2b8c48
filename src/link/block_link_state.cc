#include "link/block_link.h"

namespace zz {

namespace {
BlockLinkState& Instance() {
  static BlockLinkState state;
  return state;
}
}  // namespace

BlockLinkState& BlockLink() { return Instance(); }

void ResetBlockLink() {
  LinkPort* port = Instance().port;
  Instance() = BlockLinkState{};
  Instance().port = port;
}

LinkPort& CurrentLinkPort() {
  LinkPort* port = Instance().port;
  return port != nullptr ? *port : DriverLinkPort();
}

ScopedLinkPort::ScopedLinkPort(LinkPort& port) : previous_(Instance().port) {
  Instance() = BlockLinkState{};
  Instance().port = &port;
}

ScopedLinkPort::~ScopedLinkPort() {
  Instance() = BlockLinkState{};
  Instance().port = previous_;
}

ResultCode LinkInputEmpty() {
  BlockLinkState& link = BlockLink();
  LinkPort& port = CurrentLinkPort();
  if (!port.IsOpen(link.handle)) return kLinkNotOpen;
  return port.InputEmpty(link.handle) ? 1 : 0;
}

int LinkUartType() {
  BlockLinkState& link = BlockLink();
  LinkPort& port = CurrentLinkPort();
  if (!port.IsOpen(link.handle)) return kLinkNotOpen;
  return port.UartType(link.handle);
}

TransferStatistics LinkGetStatistics() { return BlockLink().statistics; }

void LinkClearStatistics() { BlockLink().statistics = TransferStatistics{}; }

}  // namespace zz
