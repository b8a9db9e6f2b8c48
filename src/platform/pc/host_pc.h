// The software PC of a real run: COM1..COM4 on the host connections that the environment
// names (opened when the program first touches the port), the host's monotonic clock.
// Installed for the platform operations while it lives; the program entry makes one.
#pragma once

#include "platform/pc/pc_operations.h"
#include "platform/pc/software_pc.h"

namespace zz::pc {

// The IRQ line of one COM port. A host has no IRQ to choose, so the port that the
// command line names is wired to the IRQ it names: an IRQ option written for another PC
// then does no harm. comNumber 0 or irq 0: the standard wiring.
struct IrqWiring {
  int comNumber = 0;
  int irq = 0;
};

class HostPc {
 public:
  explicit HostPc(IrqWiring wiring = {});
  SoftwarePc& Machine() { return pc_; }

 private:
  // Members end in reverse order, so this order is the shutdown order: the install ends
  // before the PC it names goes, and the PC before the clock it runs on.
  RealClock clock_;
  SoftwarePc pc_;
  ScopedPc use_;
};

}  // namespace zz::pc
