#include "platform/pc/clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace zz::pc {
namespace {

TEST(Clock, TicksRunAtTheTimerRate) {
  // 1193182 / 65536 ticks per second: 18 whole ticks after one second, 65543 after an hour.
  EXPECT_EQ(TicksAt(kNanosecondsPerSecond), 18);
  EXPECT_EQ(TicksAt(3600 * kNanosecondsPerSecond), 65543);
  // Two more than the 0x1800B0 = 1573040 ticks at which the BIOS count wraps.
  EXPECT_EQ(TicksAt(24 * 3600 * kNanosecondsPerSecond), 1573042);
  for (int64_t tick : {1, 2, 17, 18, 65536, 1573040}) {
    EXPECT_EQ(TicksAt(StartOfTick(tick)), tick);
    // One nanosecond earlier must still be the previous tick, which pins the rounding from both
    // sides.
    EXPECT_EQ(TicksAt(StartOfTick(tick) - 1), tick - 1);
  }
}

TEST(Clock, DrivableClockMovesOnlyForward) {
  DrivableClock clock;
  clock.AdvanceTicks(2);
  EXPECT_EQ(clock.Now(), StartOfTick(2));
  // Far behind the start of tick 2, at about 110 ms, so it must change nothing.
  clock.AdvanceTo(5);
  EXPECT_EQ(clock.Now(), StartOfTick(2));
  clock.AdvanceMilliseconds(3);
  EXPECT_EQ(clock.Now(), StartOfTick(2) + 3 * kNanosecondsPerMillisecond);
}

TEST(Clock, DrivableWaitRunsTheIdleHookOnlyWhenNothingIsReady) {
  DrivableClock clock;
  int64_t hookDeadline = -1;
  clock.SetIdleHook([&](DrivableClock& c, int64_t deadline) {
    hookDeadline = deadline;
    // Stopping halfway shows that the wait returns after one hook call and does not move the clock
    // itself.
    c.AdvanceTo(deadline / 2);
  });
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(mutex);
  clock.WaitUntil(lock, cv, 1000, [] { return true; });
  EXPECT_EQ(hookDeadline, -1);
  clock.WaitUntil(lock, cv, 1000, [] { return false; });
  EXPECT_EQ(hookDeadline, 1000);
  EXPECT_EQ(clock.Now(), 500);
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_EQ(clock.IdleCount(), 1u);
}

// What the program waits for can arrive from another thread after it looked and before
// the hook runs; the hook asks again, under the program's lock, before it moves the clock.
TEST(Clock, TheIdleHookSeesWhatArrivedAfterTheProgramLooked) {
  DrivableClock clock;
  std::mutex mutex;
  std::condition_variable cv;
  bool arrived = false;
  std::vector<bool> seen;
  clock.SetIdleHook([&](DrivableClock& c, int64_t) {
    seen.push_back(c.WaitIsOver());
    {
      std::lock_guard<std::mutex> guard(mutex);  // the program's lock is free in the hook
      arrived = true;
    }
    seen.push_back(c.WaitIsOver());
  });
  std::unique_lock<std::mutex> lock(mutex);
  clock.WaitUntil(lock, cv, 1000, [&] { return arrived; });
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_FALSE(clock.WaitIsOver()) << "outside a wait";
}

}  // namespace
}  // namespace zz::pc
