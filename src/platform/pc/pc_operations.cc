#include "platform/pc/pc_operations.h"

#include <atomic>

namespace zz::pc {

namespace {
// Atomic because interrupt handlers on reader threads look it up.
std::atomic<SoftwarePc*> installed{nullptr};

SoftwarePc& BarePc() {
  static RealClock clock;
  static SoftwarePc pc(PcConfig{}, clock);
  return pc;
}
}  // namespace

SoftwarePc& Pc() {
  SoftwarePc* pc = installed.load(std::memory_order_acquire);
  return pc ? *pc : BarePc();
}

ScopedPc::ScopedPc(SoftwarePc& pc) : previous_(installed.exchange(&pc)) {}

ScopedPc::~ScopedPc() { installed.store(previous_); }

}  // namespace zz::pc
