/*
 * Runs the stopwatch on a software PC whose clock the tests advance by hand; Start sets that PC up
 * before the timer is used.
 */
#include "link/tick_timer.h"

#include <gtest/gtest.h>

#include "platform/pc/pc_operations.h"
#include "platform/pc/software_pc.h"

namespace zz {
namespace {

class TickTimerTest : public ::testing::Test {
 protected:
  void Start(uint32_t startTick) {
    pc::PcConfig config;
    config.startTick = startTick;
    pc_ = std::make_unique<pc::SoftwarePc>(std::move(config), clock_);
    use_ = std::make_unique<pc::ScopedPc>(*pc_);
  }
  // Members are destroyed in reverse order: the scope ends before its PC, and the PC before the
  // clock it was given.
  pc::DrivableClock clock_;
  std::unique_ptr<pc::SoftwarePc> pc_;
  std::unique_ptr<pc::ScopedPc> use_;
};

TEST_F(TickTimerTest, CountsTicksAndEighteenTickSeconds) {
  Start(1000);
  TickTimer timer;
  timer.elapsedTicks = 9;
  TimerStart(timer);
  EXPECT_EQ(timer.startTick, 1000);
  EXPECT_EQ(timer.elapsedTicks, 0);
  clock_.AdvanceTicks(37);
  EXPECT_EQ(TimerElapsed(timer), 37);
  // 37 / 18 drops the one tick left over; 17 more make 54, exactly 3 seconds.
  EXPECT_EQ(timer.elapsedSeconds, 2);
  clock_.AdvanceTicks(17);
  EXPECT_EQ(TimerElapsed(timer), 54);
  EXPECT_EQ(timer.elapsedSeconds, 3);
}

TEST_F(TickTimerTest, MeasuresAcrossTheLowWordWrap) {
  Start(0xFFF8);
  TickTimer timer;
  TimerStart(timer);
  clock_.AdvanceTicks(0x20);
  EXPECT_EQ(pc::BiosDataWord(0x6C), 0x0018);
  EXPECT_EQ(TimerElapsed(timer), 0x20);
}

TEST_F(TickTimerTest, MidnightResetMakesARunningTimeOutExpire) {
  Start(pc::kTicksPerDay - 2);
  TickTimer timer;
  TimerStart(timer);
  clock_.AdvanceTicks(3);
  EXPECT_GT(TimerElapsed(timer), 54) << "a 54-tick time-out is over";
  // The second tick resets the count to 0 and the third makes it 1, hence the 1 here.
  EXPECT_EQ(timer.elapsedTicks, static_cast<uint16_t>(1 - ((pc::kTicksPerDay - 2) & 0xFFFF)));
}

}  // namespace
}  // namespace zz
