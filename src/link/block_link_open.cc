// Opening and closing the link, with the rate search.
#include "link/block_format.h"
#include "link/block_link.h"
#include "link/link_byte.h"

namespace zz {

namespace {

constexpr int kAlreadyOpen = -1;
constexpr uint16_t kProbeTimeout = 2;  // ticks for the DLE '0' to a probing ENQ

uint16_t VectorOfIrq(int irq) {
  if (irq == 0) return 0;
  return static_cast<uint16_t>(irq < 8 ? irq + 0x08 : irq + 0x68);
}

// Leaves the UART as it was found and the link without a port.
void CloseAfterFailure() {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  port.RestoreLine(link.handle);
  port.Close(link.handle);
  link.handle = kNoLinkHandle;
}

// Shorter limits once the rate is known to carry a full text quickly.
uint16_t BlockTimeLimitForRate(int32_t baud) {
  if (baud >= 38400) return 18;
  if (baud >= 9600) return 54;
  return 180;
}

}  // namespace

ResultCode LinkOpen(std::string_view portName, int irq, int32_t& baud, char parity) {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  // IRQs end at 15; anything above would name a vector past the slave controller.
  if (irq < 0 || irq > 15) return kLinkBadSettings;
  link.settings = BlockLinkSettings{};

  int opened = port.Open(portName, VectorOfIrq(irq));
  if (opened == kAlreadyOpen) {
    // The port is the link's own from an earlier open: go on with it. Opened by
    // anyone else, it is not ours to use.
    if (link.handle == kNoLinkHandle || !port.IsOpen(link.handle)) return kLinkCannotOpen;
  } else if (opened < 0) {
    link.handle = kNoLinkHandle;
    return kLinkCannotOpen;
  } else {
    link.handle = opened;
  }
  port.SetDtr(link.handle, 1);
  port.SetRts(link.handle, 1);

  if (baud != 0) {
    if (port.SetLine(link.handle, baud, 8, parity, 1) != 0) {
      CloseAfterFailure();
      return kLinkBadSettings;
    }
    return kResultOk;
  }

  // Each SetLine empties the receive buffer, so every probe starts clean. The control's
  // DLE '0' is not followed by a block: the first real block brings its own ENQ.
  for (int32_t rate : kRateSearchTable) {
    baud = rate;
    if (port.SetLine(link.handle, rate, 8, parity, 1) != 0) {
      CloseAfterFailure();
      return kLinkBadSettings;
    }
    if (!SendPlainByte(kEnq)) break;
    if (ReadLinkByte(kProbeTimeout).IsControl(kAckReady)) {
      link.settings.blockTimeLimit = BlockTimeLimitForRate(rate);
      return kResultOk;
    }
  }
  baud = 0;
  CloseAfterFailure();
  return kLinkNoAnswer;
}

ResultCode LinkClose() {
  BlockLinkState& link = BlockLink();
  LinkPort& port = TheLinkPort();
  if (!port.IsOpen(link.handle)) return kLinkNotOpen;
  port.RestoreLine(link.handle);
  port.Close(link.handle);
  link.handle = kNoLinkHandle;
  return kResultOk;
}

}  // namespace zz
