// The processor's side of the software PC: the vector table, the interrupt flag,
// delivery of what the 8259 pair passes on, and the idle call that waits for it.
#include "platform/pc/software_pc.h"

#include <algorithm>
#include <optional>

namespace zz::pc {

bool SoftwarePc::InHandler() const {
  return delivering_ && deliveringThread_ == std::this_thread::get_id();
}

void SoftwarePc::WaitForNoHandler(std::unique_lock<std::mutex>& lock) {
  ++quiesceRequests_;
  changed_.wait(lock, [&] { return shutdown_ || !delivering_ || InHandler(); });
  --quiesceRequests_;
}

InterruptHandler SoftwarePc::GetInterruptVector(uint8_t vector) {
  std::lock_guard<std::mutex> lock(mutex_);
  return vectors_[vector];
}

void SoftwarePc::SetInterruptVector(uint8_t vector, InterruptHandler handler) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Once this returns, the handler replaced is not running anywhere.
  WaitForNoHandler(lock);
  vectors_[vector] = handler;
  changed_.notify_all();
  DeliverInterrupts(lock, false);
}

void SoftwarePc::InterruptsOff() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A handler's flag is its own (the processor restores the program's at the return).
  if (InHandler()) return;
  interruptsOn_ = false;
  interruptsOffBy_ = std::this_thread::get_id();
  WaitForNoHandler(lock);
}

void SoftwarePc::InterruptsOn() {
  std::unique_lock<std::mutex> lock(mutex_);
  const bool nested = InHandler();
  if (!nested) {
    interruptsOn_ = true;
    interruptsOffBy_ = std::thread::id();
    changed_.notify_all();
  }
  // Delivery starts before the lock is released, so that no reader thread sees the
  // flag on with nobody delivering. Inside a handler this lets higher priorities in.
  DeliverInterrupts(lock, nested);
}

bool SoftwarePc::InterruptsEnabled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return interruptsOn_;
}

void SoftwarePc::DeliverInterrupts(std::unique_lock<std::mutex>& lock, bool nested,
                                   bool wakeIdle) {
  if (delivering_ && !(nested && InHandler())) return;  // the thread delivering sees it
  const bool outer = !delivering_;
  const uint64_t deliveredBefore = deliveries_;
  if (outer) {
    delivering_ = true;
    deliveringThread_ = std::this_thread::get_id();
  }
  while (interruptsOn_ && !shutdown_ && !(outer && quiesceRequests_ > 0)) {
    std::optional<uint8_t> vector = pic_.PendingVector();
    if (!vector) break;
    InterruptHandler handler = vectors_[*vector];
    if (!handler) break;  // nothing installed: the request stays pending
    pic_.Acknowledge();
    lock.unlock();
    handler();
    lock.lock();
    ++deliveries_;
    changed_.notify_all();
  }
  if (outer) {
    delivering_ = false;
    deliveringThread_ = std::thread::id();
    changed_.notify_all();
    if (wakeIdle && deliveries_ != deliveredBefore) WakeIdle();
  }
}

void SoftwarePc::WakeIdle() {
  idle_.notify_all();
  if (idleOnLine_) lineWaiter_.Nudge();
}

bool SoftwarePc::IdleOnLine(std::unique_lock<std::mutex>& lock, int64_t deadline) {
  if (!clock_.FollowsHostTime() || !lineWaiter_.ok()) return false;
  hostport::HostConnection* line = nullptr;
  for (ComSlot& slot : com_) {
    if (slot.link != Link::kConnected) continue;
    if (line != nullptr) return false;  // two lines: wait for either on idle_
    line = slot.connection.get();
  }
  const int descriptor = line != nullptr ? line->ReadableDescriptor() : -1;
  if (descriptor < 0) return false;
  if (deliveries_ != deliveriesSeenIdle_ || shutdown_) return true;
  // The connection stays: only this thread connects and disconnects, and it is here.
  idleOnLine_ = true;
  lock.unlock();
  line->LeaveBytesToIdler(true);
  const LineWaiter::Woke woke = lineWaiter_.Wait(descriptor, deadline - clock_.Now());
  lock.lock();
  idleOnLine_ = false;
  lock.unlock();
  // The bytes raise their interrupts on this thread; when the reader thread is at them
  // already, its delivery wakes us as before.
  const bool taken = woke != LineWaiter::Woke::kReadable || line->ReceiveWaiting();
  line->LeaveBytesToIdler(false);
  lock.lock();
  return taken;
}

void SoftwarePc::ReleaseTimeSlice() {
  // A byte leaving the line ends the wait too: the program may be waiting for THRE, or
  // for an answer to a byte still in the holding register.
  FlushBursts();
  WorkDueTransmitters();
  const int64_t transmitter = NextTransmitterChange();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const int64_t deadline = std::min(StartOfTick(TicksAt(clock_.Now()) + 1), transmitter);
    if (!IdleOnLine(lock, deadline)) {
      clock_.WaitUntil(lock, idle_, deadline,
                       [&] { return deliveries_ != deliveriesSeenIdle_ || shutdown_; });
    }
    deliveriesSeenIdle_ = deliveries_;
  }
  WorkDueTransmitters();
}

}  // namespace zz::pc
