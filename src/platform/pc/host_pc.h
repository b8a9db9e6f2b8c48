// The software PC of a real run: COM1..COM4 on the host connections that the environment
// names (opened when the program first touches the port), the host's monotonic clock.
// Installed for the platform operations while it lives; the program entry makes one.
#pragma once

#include "platform/pc/pc_operations.h"
#include "platform/pc/software_pc.h"

namespace zz::pc {

class HostPc {
 public:
  HostPc();
  SoftwarePc& Machine() { return pc_; }

 private:
  // Members end in reverse order, so this order is the shutdown order: the install ends
  // before the PC it names goes, and the PC before the clock it runs on.
  RealClock clock_;
  SoftwarePc pc_;
  ScopedPc use_;
};

}  // namespace zz::pc
