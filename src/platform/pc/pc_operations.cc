/*
 * Holds the slot behind Pc(), with a bare software PC as its fallback.
 */
#include "platform/pc/pc_operations.h"

#include "platform/pc/software_pc.h"

namespace zz::pc {

namespace {

PcOperations& BarePc() {
  // Constructed before the PC that runs on it, so destroyed after it.
  static RealClock clock;
  static SoftwarePc pc(PcConfig{}, clock);
  return pc;
}

}  // namespace

InstallSlot<PcOperations>& PcSlot() {
  static InstallSlot<PcOperations> slot(&BarePc);
  return slot;
}

}  // namespace zz::pc
