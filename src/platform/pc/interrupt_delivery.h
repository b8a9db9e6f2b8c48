// The processor's side of interrupts: the vector table, the interrupt flag, and the
// delivery of what the 8259 pair passes on, each handler run on the thread that makes it
// deliverable (as an interrupt runs on whatever the processor was doing).
//
// Every member is called with the software PC's lock held, the lock that guards the
// registers and the controller too; those given the lock release it while a handler runs
// or while they wait.
// - One thread delivers at a time: the outermost Deliver names itself as the delivering
//   thread and runs each handler with the lock released. A call inside a handler (the
//   handler's InterruptsOn) delivers on the same thread, which lets higher priorities in;
//   any other thread that finds a delivery under way leaves the request to the delivering
//   thread's loop, which looks at the controller again after each handler.
// - The interrupt flag is the program's; the thread that cleared it is remembered. A
//   handler's own InterruptsOff/On leave it alone: the processor gives the program its
//   flag back when the handler returns.
// - Threads in WaitForNoHandler (a vector being replaced, interrupts being turned off)
//   wait for the running handler to return; while one waits, an outer delivery stops
//   after its current handler, so they cannot starve.
// - Deliveries counts the handlers run, for the idle call to see that some ran.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/pc/pc_operations.h"
#include "platform/pc/pic_8259.h"

namespace zz::pc {

class InterruptDelivery {
 public:
  // `changed` is the condition the PC's waiting threads watch; it is notified whenever
  // delivery or the flag changes.
  InterruptDelivery(PicPair& pic, std::condition_variable& changed);
  InterruptDelivery(const InterruptDelivery&) = delete;
  InterruptDelivery& operator=(const InterruptDelivery&) = delete;

  InterruptHandler Vector(uint8_t vector) const { return vectors_[vector]; }
  // Once this returns, the handler replaced is not running anywhere.
  void SetVector(std::unique_lock<std::mutex>& lock, uint8_t vector, InterruptHandler handler);
  // The program's "interrupts off": waits until no handler runs on another thread.
  void TurnOff(std::unique_lock<std::mutex>& lock);
  // The program's "interrupts on"; true when called inside a handler, whose flag is its
  // own: the caller delivers nested then.
  bool TurnOn();
  bool On() const { return interruptsOn_; }
  bool InHandler() const;
  // Another thread is bound to take a pending interrupt: a handler runs elsewhere, the
  // program turned interrupts off and will turn them on, or a quiesce is under way.
  bool OtherThreadWillDeliver() const;
  // Runs the handlers of what the controller passes on while interrupts are on; true
  // when this was the outermost delivery and a handler ran.
  bool Deliver(std::unique_lock<std::mutex>& lock, bool nested);
  uint64_t Deliveries() const { return deliveries_; }
  // The PC is switched off: delivery ends and nobody waits for a handler any more.
  void Shutdown();
  bool ShutDown() const { return shutdown_; }

 private:
  void WaitForNoHandler(std::unique_lock<std::mutex>& lock);

  PicPair& pic_;
  std::condition_variable& changed_;
  std::array<InterruptHandler, 256> vectors_{};
  bool interruptsOn_ = true;
  std::thread::id interruptsOffBy_;
  bool delivering_ = false;
  std::thread::id deliveringThread_;
  int quiesceRequests_ = 0;
  uint64_t deliveries_ = 0;
  bool shutdown_ = false;
};

}  // namespace zz::pc
