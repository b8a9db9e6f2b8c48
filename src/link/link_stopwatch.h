// Elapsed BIOS ticks on the link's port, modulo 65536 like the tick count's low word.
#pragma once

#include <cstdint>

#include "link/link_port.h"

namespace zz {

class LinkStopwatch {
 public:
  explicit LinkStopwatch(LinkPort& port) : port_(port), start_(port.TickCount()) {}
  uint16_t ElapsedTicks() const { return static_cast<uint16_t>(port_.TickCount() - start_); }

 private:
  LinkPort& port_;
  uint16_t start_;
};

}  // namespace zz
