// The one clock of the software PC. Time is counted in nanoseconds since the clock was
// made; the BIOS tick count and every wait of the program derive from it. The real clock
// follows the host's monotonic time; the drivable clock moves only when a test moves it,
// or when the program idles on it, so that long time-outs run in microseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zz::pc {

inline constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;
inline constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
// The timer chip runs at 1193182 Hz; the BIOS counts one tick per 65536 of its cycles.
inline constexpr int64_t kTimerHz = 1193182;
inline constexpr int64_t kTimerCyclesPerTick = 65536;

// Whole BIOS ticks that have passed after `nanoseconds`.
int64_t TicksAt(int64_t nanoseconds);
// The first moment at which `ticks` whole ticks have passed.
int64_t StartOfTick(int64_t ticks);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t Now() = 0;
  // Called with `lock` held, returns with it held: waits on `wake` until `ready()` or
  // until the clock reaches `deadline`. May return early; callers loop.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                         int64_t deadline, const std::function<bool()>& ready) = 0;
  // Passes time until `deadline` without waking for anything.
  virtual void SleepUntil(int64_t deadline) = 0;
  // Whether the clock runs with the host's time, so that a wait in the kernel for a
  // descriptor may stand in for WaitUntil.
  virtual bool FollowsHostTime() const { return false; }
};

class RealClock final : public Clock {
 public:
  RealClock();
  int64_t Now() override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 int64_t deadline, const std::function<bool()>& ready) override;
  void SleepUntil(int64_t deadline) override;
  bool FollowsHostTime() const override { return true; }

 private:
  std::chrono::steady_clock::time_point start_;
};

class DrivableClock final : public Clock {
 public:
  // Runs when the program idles until `deadline` and nothing it waits for is ready. The
  // default moves the clock to the deadline; a test whose peer runs on another thread
  // installs one that first lets the peer finish its work.
  using IdleHook = std::function<void(DrivableClock& clock, int64_t deadline)>;

  DrivableClock();
  int64_t Now() override { return now_.load(std::memory_order_acquire); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 int64_t deadline, const std::function<bool()>& ready) override;
  void SleepUntil(int64_t deadline) override { AdvanceTo(deadline); }

  void AdvanceTo(int64_t nanoseconds);  // never goes back
  void Advance(int64_t nanoseconds) { AdvanceTo(Now() + nanoseconds); }
  void AdvanceMilliseconds(int64_t ms) { Advance(ms * kNanosecondsPerMillisecond); }
  // Moves to the start of the tick `ticks` ticks after the current one.
  void AdvanceTicks(int64_t ticks) { AdvanceTo(StartOfTick(TicksAt(Now()) + ticks)); }
  // Set before the program runs on the clock.
  void SetIdleHook(IdleHook hook) { hook_ = std::move(hook); }
  // For the idle hook, on the program's thread: whether what the program waits for is
  // ready by now. It may have become ready after the program looked and before the hook
  // ran, and the clock must not move past it then.
  bool WaitIsOver();
  // Times the program idled on the clock (a measure of how much it waited).
  uint64_t IdleCount() const { return idleCount_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> now_{0};
  std::atomic<uint64_t> idleCount_{0};
  IdleHook hook_;
  // The wait the hook runs in: its lock and what ends it.
  std::unique_lock<std::mutex>* waitLock_ = nullptr;
  const std::function<bool()>* waitReady_ = nullptr;
};

}  // namespace zz::pc
