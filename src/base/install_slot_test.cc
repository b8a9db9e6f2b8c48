/*
 * Checks which object a slot hands out as scoped installs begin and end and as its fallback is
 * swapped. Each test has its own local slot, so no install carries over to the other.
 */
#include "base/install_slot.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

struct Service {
  int id;
};

Service& Real() {
  static Service real{0};
  return real;
}
Service& StandIn() {
  static Service standIn{-1};
  return standIn;
}

TEST(InstallSlot, ScopedInstallsNestAndTheFallbackServesWhenNoneIsInForce) {
  InstallSlot<Service> slot(&Real);
  Service outer{1};
  Service inner{2};
  EXPECT_EQ(slot.Get().id, 0);
  {
    ScopedInstall<Service> useOuter(slot, outer);
    EXPECT_EQ(slot.Get().id, 1);
    {
      ScopedInstall<Service> useInner(slot, inner);
      EXPECT_EQ(slot.Get().id, 2);
    }
    // The inner install put back the pointer it had displaced, not null.
    EXPECT_EQ(slot.Get().id, 1);
  }
  EXPECT_EQ(slot.Get().id, 0);
}

TEST(InstallSlot, AReplacedFallbackServesUntilTheOldOneIsPutBack) {
  InstallSlot<Service> slot(&Real);
  InstallSlot<Service>::Fallback previous = slot.ReplaceFallback(&StandIn);
  EXPECT_EQ(previous, &Real);
  EXPECT_EQ(slot.Get().id, -1);
  Service installed{5};
  {
    ScopedInstall<Service> use(slot, installed);
    EXPECT_EQ(slot.Get().id, 5) << "an installed service goes before any fallback";
  }
  // The exchange returns what it displaces, so this also shows that the scoped install left the
  // fallback alone.
  EXPECT_EQ(slot.ReplaceFallback(previous), &StandIn);
  EXPECT_EQ(slot.Get().id, 0);
}

}  // namespace
}  // namespace zz
