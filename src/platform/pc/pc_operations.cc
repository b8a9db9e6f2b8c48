#include "platform/pc/pc_operations.h"

namespace zz::pc {

namespace {

SoftwarePc& BarePc() {
  static RealClock clock;
  static SoftwarePc pc(PcConfig{}, clock);
  return pc;
}

}  // namespace

InstallSlot<SoftwarePc>& PcSlot() {
  static InstallSlot<SoftwarePc> slot(&BarePc);
  return slot;
}

}  // namespace zz::pc
