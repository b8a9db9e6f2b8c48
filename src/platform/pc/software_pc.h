// The software PC behind the port driver's platform operations: an I/O bus with the COM
// port UARTs and the 8259 pair, the interrupt vector table and the processor's interrupt
// flag, the BIOS data area with its tick count and keyboard buffer, and the idle call.
//
// Concurrency. Bytes from a serial device or pseudo-terminal are taken by the program's
// own idle call (and its delays), which waits in the kernel on the line's descriptor, so
// that their interrupts run on the program's thread; bytes from a connection with a
// reader thread of its own arrive on that thread. The interrupt they raise runs its
// handler on the thread that makes it deliverable (the one that took the bytes, or the
// program's thread when it turns interrupts back on, unmasks or installs a handler).
// While the program has interrupts off, a line's descriptor is not read: its bytes wait
// in the kernel, as a UART's wait until the processor takes the interrupt. One thread delivers at a time; the others leave the interrupt
// pending for it. As on one processor, the program's "interrupts off" and a change of
// vector wait until no handler runs on another thread. A reader thread whose UART FIFO is
// full waits while delivery is only being held back, as the line would have paced it.
//
// Host connections. A COM port's connection is opened at the first access to its
// registers. One that failed (a write refused, the far end gone) is closed and opened
// anew at the first access after the driver closed the port (OUT2 off), and one that
// could not be opened is tried again at the first access a tick or more later: a
// restarted server or a device plugged in again is reached by the next open of the port.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc/bios_data_area.h"
#include "platform/pc/clock.h"
#include "platform/pc/io_trace.h"
#include "platform/pc/line_waiter.h"
#include "platform/pc/pc_config.h"
#include "platform/pc/pc_operations.h"
#include "platform/pc/pic_8259.h"
#include "platform/pc/transmitter.h"
#include "platform/pc/uart_model.h"

namespace zz::pc {

class SoftwarePc final : public PcOperations {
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
  enum class Link { kUntried, kConnected, kNone };
  static constexpr int64_t kNoTransmitterChange = INT64_MAX;
  struct ComSlot {
    ComPortConfig config;
    uint16_t base = 0;
    int irq = 0;
    // With mutex_ held; `connection` changes with hostIo held as well.
    Link link = Link::kUntried;
    std::unique_ptr<UartModel> uart;
    std::unique_ptr<hostport::HostConnection> connection;
    std::string error;
    bool transmitFailed = false;
    int64_t refusedAtTick = 0;
    uint64_t generation = 0;  // of the connection; bytes of a closed one are dropped
    std::mutex hostIo;        // keeps the host calls in program order; taken before mutex_
    // With hostIo held.
    Transmitter transmitter;
    hostport::LineSettings line;
    // When the transmitter next needs looking at (kNoTransmitterChange: nothing in flight).
    std::atomic<int64_t> transmitterChange{kNoTransmitterChange};
    std::atomic<bool> burstWaiting{false};   // sent bytes held in the transmitter's burst
    std::atomic<bool> gatherBursts{false};   // the UART's FIFO is on
    std::atomic<int64_t> characterTime{0};   // of the line as last set
    // With mutex_ held. A line that brings its bytes one per read (a UART at low latency)
    // while the program sends nothing is read a few character times after the last read
    // (see IdleOnLines): `lastReadAt` is when that was, `singleReads` how many reads in a
    // row brought one byte since the program last sent, and `trickling` says the line
    // has been read that way since (one byte a read, or what a gathering brought).
    bool trickling = false;
    int singleReads = 0;
    int64_t lastReadAt = 0;
  };

  int SlotAt(uint16_t port) const;
  void Connect(int slot);
  void Disconnect(int slot);
  // Opens, retries or reopens the host connection of COM slot `index` (-1: not a COM
  // port) as an access to its registers calls for.
  void PrepareAccess(int index);
  void HostReceived(int slot, uint64_t generation, const uint8_t* data, size_t size);
  void ApplyEffects(int slot, const UartEffects& effects);
  // With the slot's hostIo held: moves its transmitter on and shows the state in its LSR.
  // `flush`: a burst the transmitter gathered goes now.
  void WorkTransmitter(int slot, bool flush = true);
  // Sends what COM slot `index` (-1: none) holds in its burst; without any lock held.
  void FlushBurst(int index);
  void FlushBursts();
  // Moves on every transmitter whose next change has come; without any lock held.
  void WorkDueTransmitters();
  int64_t NextTransmitterChange() const;
  // With mutex_ held: wakes the program idling in ReleaseTimeSlice or a delay.
  void WakeIdle();
  // The program's wait in the kernel on the descriptors of its connected lines, until one
  // brings bytes (taken and delivered on this thread), another thread wakes it, or
  // `deadline`; at once when handlers ran since `seen` deliveries. False when no
  // connected line has a descriptor (or interrupts are off, which hold them back): the
  // caller waits on idle_. With `lock` held on mutex_, released meanwhile.
  bool IdleOnLines(std::unique_lock<std::mutex>& lock, int64_t deadline, uint64_t seen);
  void UpdateIrqLines();  // with mutex_ held
  bool DrainExpected(int slot) const;  // with mutex_ held
  bool InHandler() const;              // with mutex_ held
  void WaitForNoHandler(std::unique_lock<std::mutex>& lock);
  // Called with `lock` held on mutex_; runs handlers with it released. `wakeIdle`: wake
  // the program idling in ReleaseTimeSlice when a handler ran (the reader thread wakes it
  // once for a whole chunk of received bytes instead).
  void DeliverInterrupts(std::unique_lock<std::mutex>& lock, bool nested, bool wakeIdle = true);

  PcConfig config_;
  Clock& clock_;
  BiosDataArea bios_;
  std::array<ComSlot, 4> com_;
  std::mutex connectMutex_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Only for the program idling in ReleaseTimeSlice: notified when handlers have run, not
  // at every register access, so that a received byte costs the program no extra wake-up.
  std::condition_variable idle_;
  // Interrupt delivery; everything from here to shutdown_ is guarded by mutex_.
  // - One thread delivers at a time: the outermost DeliverInterrupts sets delivering_ and
  //   names itself in deliveringThread_, and runs each handler with mutex_ released. A
  //   call inside a handler (InterruptsOn) delivers on the same thread, which lets higher
  //   priorities in; any other thread that finds delivering_ set leaves the request to
  //   the delivering thread's loop, which looks at the controller again after each handler.
  // - interruptsOn_ is the program's interrupt flag, interruptsOffBy_ the thread that
  //   cleared it. A handler's own InterruptsOff/On leave it alone: the processor gives the
  //   program its flag back when the handler returns.
  // - quiesceRequests_ counts the threads in WaitForNoHandler (a vector being replaced,
  //   interrupts being turned off), which wait for the running handler to return; while it
  //   is not 0 an outer delivery stops after its current handler, so they cannot starve.
  // - deliveries_ counts the handlers run; ReleaseTimeSlice returns once it has moved past
  //   deliveriesSeenIdle_, at the next tick, or at the next transmitter change.
  // - DrainExpected: a reader thread with a byte for a full receive buffer waits only when
  //   another thread is bound to drain it (a handler running elsewhere, interrupts turned
  //   off by the program, a quiesce under way); otherwise waiting could never end, and the
  //   byte goes to the line as on a real UART (an overrun if the buffer is still full).
  PicPair pic_;
  std::array<InterruptHandler, 256> vectors_{};
  bool interruptsOn_ = true;
  std::thread::id interruptsOffBy_;
  bool delivering_ = false;
  std::thread::id deliveringThread_;
  int quiesceRequests_ = 0;
  uint64_t deliveries_ = 0;
  uint64_t deliveriesSeenIdle_ = 0;
  bool idleOnLines_ = false;  // the program waits in lineWaiter_, which WakeIdle nudges
  bool shutdown_ = false;
  IoTrace* trace_ = nullptr;
  LineWaiter lineWaiter_;
};

}  // namespace zz::pc
