// The software PC behind the port driver's platform operations: an I/O bus with the COM
// port UARTs and the 8259 pair, the interrupt vector table and the processor's interrupt
// flag, the BIOS data area with its tick count and keyboard buffer, and the idle call.
// A COM port's UART and host connection are its slot's (com_slot.h); the processor's
// side of interrupts is interrupt_delivery.h.
//
// Concurrency. Bytes from a serial device or pseudo-terminal are taken by the program's
// own idle call (and its delays), which waits in the kernel on the line's descriptor, so
// that their interrupts run on the program's thread; bytes from a connection with a
// reader thread of its own arrive on that thread. The interrupt they raise runs its
// handler on the thread that makes it deliverable (the one that took the bytes, or the
// program's thread when it turns interrupts back on, unmasks or installs a handler).
// While the program has interrupts off, a line's descriptor is not read: its bytes wait
// in the kernel, as a UART's wait until the processor takes the interrupt. One thread
// delivers at a time; the others leave the interrupt pending for it. As on one
// processor, the program's "interrupts off" and a change of vector wait until no handler
// runs on another thread. A reader thread whose UART FIFO is full waits while delivery
// is only being held back, as the line would have paced it.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/clock.h"
#include "platform/pc/com_slot.h"
#include "platform/pc/interrupt_delivery.h"
#include "platform/pc/io_trace.h"
#include "platform/pc/line_waiter.h"
#include "platform/pc/pc_config.h"
#include "platform/pc/pc_locks.h"
#include "platform/pc/pc_operations.h"
#include "platform/pc/pic_8259.h"

namespace zz::pc {

class SoftwarePc final : public PcOperations, private ComSlotHost {
 public:
  SoftwarePc(PcConfig config, Clock& clock);
  ~SoftwarePc() override;
  SoftwarePc(const SoftwarePc&) = delete;
  SoftwarePc& operator=(const SoftwarePc&) = delete;

  uint8_t IoRead8(uint16_t port) override;
  void IoWrite8(uint16_t port, uint8_t value) override;
  InterruptHandler GetInterruptVector(uint8_t vector) override;
  void SetInterruptVector(uint8_t vector, InterruptHandler handler) override;
  void InterruptsOff() override;
  void InterruptsOn() override;
  uint16_t BiosDataWord(uint16_t offset) override;
  terminal::KeyCode BiosReadKey() override;
  std::unique_ptr<uint8_t[]> AllocateMemory(size_t size) override;
  void DelayMilliseconds(uint32_t ms) override;
  void ReleaseTimeSlice() override;
  std::string ConnectionError(int com) const override;

  Clock& TheClock() { return clock_; }
  // Every port access from now on is recorded in `trace` (null: none).
  void SetIoTrace(IoTrace* trace);
  bool InterruptsEnabled() const;
  uint8_t PicLowestPriority(bool slave) const;

 private:
  int SlotAt(uint16_t port) const;
  // With `registers` held.
  void UpdateIrqLines() override;
  bool InHandler() const override;
  void HostReceived(int slot, uint64_t generation, const uint8_t* data, size_t size) override;
  // With `registers` held: a reader thread with a byte for the full receive buffer of
  // COM slot `index` waits only when another thread is bound to drain it (a handler
  // running elsewhere, interrupts turned off by the program, a quiesce under way);
  // otherwise waiting could never end, and the byte goes to the line as on a real UART
  // (an overrun if the buffer is still full).
  bool DrainExpected(int index) const;
  // Sends what COM slot `index` (-1: none) holds in its burst; without any lock held.
  void FlushBurst(int index);
  void FlushBursts();
  // Moves on every transmitter whose next change has come; without any lock held.
  void WorkDueTransmitters();
  int64_t NextTransmitterChange() const;
  // With `registers` held: wakes the program idling in ReleaseTimeSlice or a delay.
  void WakeIdle();
  // The program's wait in the kernel on the descriptors of its connected lines, until one
  // brings bytes (taken and delivered on this thread), another thread wakes it, or
  // `deadline`; at once when handlers ran since `seen` deliveries. False when no
  // connected line has a descriptor (or interrupts are off, which hold them back): the
  // caller waits on idle_. With `lock` held on `registers`, released meanwhile.
  bool IdleOnLines(std::unique_lock<std::mutex>& lock, int64_t deadline, uint64_t seen);
  // Called with `lock` held on `registers`; runs handlers with it released. `wakeIdle`:
  // wake the program idling in ReleaseTimeSlice when a handler ran (the reader thread
  // wakes it once for a whole chunk of received bytes instead).
  void DeliverInterrupts(std::unique_lock<std::mutex>& lock, bool nested, bool wakeIdle = true);

  PcConfig config_;
  Clock& clock_;
  BiosDataArea bios_;
  mutable PcLocks locks_;
  // The controllers and the processor's side are guarded by `registers`, as is
  // everything below the COM slots, whose own state says how it is guarded.
  PicPair pic_;
  InterruptDelivery interrupts_;
  std::array<ComSlot, 4> com_;
  // Only for the program idling in ReleaseTimeSlice: notified when handlers have run, not
  // at every register access, so that a received byte costs the program no extra wake-up.
  // ReleaseTimeSlice returns once the deliveries have moved past deliveriesSeenIdle_, at
  // the next tick, or at the next transmitter change.
  std::condition_variable idle_;
  uint64_t deliveriesSeenIdle_ = 0;
  bool idleOnLines_ = false;  // the program waits in lineWaiter_, which WakeIdle nudges
  IoTrace* trace_ = nullptr;
  LineWaiter lineWaiter_;
};

}  // namespace zz::pc
