#include "platform/pc/clock.h"

#include <sys/prctl.h>

#include <thread>

namespace zz::pc {

namespace {
using Wide = unsigned __int128;
constexpr Wide kNanosecondsPerTickNumerator =
    static_cast<Wide>(kTimerCyclesPerTick) * kNanosecondsPerSecond;
}  // namespace

int64_t TicksAt(int64_t nanoseconds) {
  if (nanoseconds <= 0) return 0;
  // 128 bits are needed: the product would overflow int64_t after about 7730 seconds.
  return static_cast<int64_t>(static_cast<Wide>(nanoseconds) * kTimerHz /
                              kNanosecondsPerTickNumerator);
}

int64_t StartOfTick(int64_t ticks) {
  if (ticks <= 0) return 0;
  Wide numerator = static_cast<Wide>(ticks) * kNanosecondsPerTickNumerator;
  // Rounds up, so that TicksAt of the result gives the same tick: tick 1 begins at 54925401.15 ns,
  // which becomes 54925402.
  return static_cast<int64_t>((numerator + kTimerHz - 1) / kTimerHz);
}

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {
  // The waits on this clock end when they are due, not up to the kernel's default slack
  // of 50 us later: a byte gathered for a few character times, a retry pause or a
  // transmitter change waited for late is line time lost. The program sets few timers,
  // so giving up their coalescing costs nothing; threads started later inherit it.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

int64_t RealClock::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now() - start_)
      .count();
}

void RealClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                          int64_t deadline, const std::function<bool()>& ready) {
  wake.wait_until(lock, start_ + std::chrono::nanoseconds(deadline), ready);
}

void RealClock::SleepUntil(int64_t deadline) {
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(deadline));
}

DrivableClock::DrivableClock()
    : hook_([](DrivableClock& clock, int64_t deadline) { clock.AdvanceTo(deadline); }) {}

void DrivableClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable&,
                              int64_t deadline, const std::function<bool()>& ready) {
  if (ready()) return;
  idleCount_.fetch_add(1, std::memory_order_relaxed);
  waitLock_ = &lock;
  waitReady_ = &ready;
  lock.unlock();
  hook_(*this, deadline);
  lock.lock();
  waitLock_ = nullptr;
  waitReady_ = nullptr;
}

bool DrivableClock::WaitIsOver() {
  if (waitLock_ == nullptr || waitReady_ == nullptr) return false;
  std::lock_guard<std::mutex> relock(*waitLock_->mutex());
  return (*waitReady_)();
}

void DrivableClock::AdvanceTo(int64_t nanoseconds) {
  int64_t current = now_.load(std::memory_order_acquire);
  // A failed exchange reloads current, so the loop also ends when another thread has moved the
  // clock further.
  while (current < nanoseconds &&
         !now_.compare_exchange_weak(current, nanoseconds, std::memory_order_acq_rel)) {
  }
}

}  // namespace zz::pc
