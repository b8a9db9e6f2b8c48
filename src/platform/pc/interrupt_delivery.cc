/*
 * Deliver runs handlers in a loop, with the lock dropped around each call, and the other methods
 * change the state it looks at again after every handler. SetVector and TurnOff wait through
 * WaitForNoHandler, whose count in quiesceRequests_ stops an outer loop. changed_ tells waiting
 * threads of each step.
 */
#include "platform/pc/interrupt_delivery.h"

#include <optional>

namespace zz::pc {

InterruptDelivery::InterruptDelivery(PicPair& pic, std::condition_variable& changed)
    : pic_(pic), changed_(changed) {}

bool InterruptDelivery::InHandler() const {
  return delivering_ && deliveringThread_ == std::this_thread::get_id();
}

void InterruptDelivery::WaitForNoHandler(std::unique_lock<std::mutex>& lock) {
  ++quiesceRequests_;
  // InHandler() lets a handler that replaces a vector pass; it would otherwise wait for its own
  // return.
  changed_.wait(lock, [&] { return shutdown_ || !delivering_ || InHandler(); });
  --quiesceRequests_;
}

void InterruptDelivery::SetVector(std::unique_lock<std::mutex>& lock, uint8_t vector,
                                  InterruptHandler handler) {
  WaitForNoHandler(lock);
  vectors_[vector] = handler;
  changed_.notify_all();
}

void InterruptDelivery::TurnOff(std::unique_lock<std::mutex>& lock) {
  // A handler's flag is its own (the processor restores the program's at the return).
  if (InHandler()) return;
  // Cleared before the wait, which releases the lock, so the delivering loop starts no further
  // handler.
  interruptsOn_ = false;
  interruptsOffBy_ = std::this_thread::get_id();
  WaitForNoHandler(lock);
}

bool InterruptDelivery::TurnOn() {
  const bool nested = InHandler();
  if (!nested) {
    interruptsOn_ = true;
    interruptsOffBy_ = std::thread::id();
    changed_.notify_all();
  }
  return nested;
}

bool InterruptDelivery::OtherThreadWillDeliver() const {
  const std::thread::id me = std::this_thread::get_id();
  if (delivering_) return deliveringThread_ != me;
  if (!interruptsOn_) return interruptsOffBy_ != me;
  return quiesceRequests_ > 0;
}

bool InterruptDelivery::Deliver(std::unique_lock<std::mutex>& lock, bool nested) {
  if (delivering_ && !(nested && InHandler())) return false;  // the thread delivering sees it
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
    // Puts the request in service before its handler runs; until the end of interrupt, a nested
    // Deliver then gets only higher priorities.
    pic_.Acknowledge();
    lock.unlock();
    handler();
    lock.lock();
    ++deliveries_;
    changed_.notify_all();
  }
  if (!outer) return false;
  delivering_ = false;
  deliveringThread_ = std::thread::id();
  changed_.notify_all();
  // Handlers run by nested calls count here too, as those calls themselves return false.
  return deliveries_ != deliveredBefore;
}

void InterruptDelivery::Shutdown() { shutdown_ = true; }

}  // namespace zz::pc
