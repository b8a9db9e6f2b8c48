// The block link's one-per-run state (its handle, settings and statistics) and the port
// it runs on: what the byte level needs of the link without the link itself.
#pragma once

#include <cstdint>

#include "base/install_slot.h"
#include "link/link_port.h"

namespace zz {

// Counters of trouble with received blocks (overruns first, then repeated blocks).
struct TransferStatistics {
  uint16_t overruns = 0;
  uint16_t blockRetries = 0;
};

struct BlockLinkSettings {
  uint16_t characterTimeout = 18;      // ticks: any single expected byte
  uint16_t blockTimeLimit = 180;       // ticks: longest time a received text may take
  uint16_t acknowledgeTimeout = 54;    // ticks: sender's wait for DLE '1' or NAK
  uint16_t retryDelay = 1000;          // milliseconds before repeating
  // ticks: longest wait for the first byte of an answer. A control may think long, but
  // one that stays silent this long is gone; ZIZEZAZ_ANSWER_TIMEOUT (seconds) sets it.
  uint16_t answerTimeout = AnswerTimeoutFromEnvironment();

  static uint16_t AnswerTimeoutFromEnvironment();
};

inline constexpr int kNoLinkHandle = -1;

struct BlockLinkState {
  int handle = kNoLinkHandle;
  BlockLinkSettings settings;
  TransferStatistics statistics;
};

BlockLinkState& BlockLink();
// Back to the state at program start (tests); keeps the port in use.
void ResetBlockLink();
// The operations the link runs on: the port driver unless another port was installed.
InstallSlot<LinkPort>& LinkPortSlot();
inline LinkPort& TheLinkPort() { return LinkPortSlot().Get(); }

// Puts a port in place of the driver for as long as it lives (tests, fuzzing); the link
// state is reset on entry and exit.
class ScopedLinkPort : public ScopedInstall<LinkPort> {
 public:
  explicit ScopedLinkPort(LinkPort& port) : ScopedInstall(LinkPortSlot(), port) {
    ResetBlockLink();
  }
  ~ScopedLinkPort() { ResetBlockLink(); }
};

}  // namespace zz
