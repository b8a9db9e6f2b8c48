// One COM port of the software PC: its UART model, the host connection behind it, the
// transmitter that takes what the program sends to the line at the line's pace, and the
// life of that connection.
//
// A COM port's connection is opened at the first access to its registers. One that
// failed (a write refused, the far end gone) is closed and opened anew at the first
// access after the driver closed the port (OUT2 off), and one that could not be opened is
// tried again at the first access a tick or more later: a restarted server or a device
// plugged in again is reached by the next open of the port. The UART outlives its
// connections: a new one finds the registers as they were.
//
// Locks (see pc_locks.h): the UART, the link state, the error and the reading pattern
// are guarded by the PC's `registers`; the transmitter and the line settings by the
// slot's own host lock; the connection changes with both held. The atomics let the
// program's thread see without a lock whether a transmitter needs looking at.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/hostport/host_connection.h"
#include "platform/pc/clock.h"
#include "platform/pc/pc_config.h"
#include "platform/pc/pc_locks.h"
#include "platform/pc/transmitter.h"
#include "platform/pc/uart_model.h"

namespace zz::pc {

// What a COM slot needs of the PC it is plugged into.
class ComSlotHost {
 public:
  // With `registers` held: a UART's interrupt output may have changed.
  virtual void UpdateIrqLines() = 0;
  // With `registers` held: whether the calling thread runs an interrupt handler.
  virtual bool InHandler() const = 0;
  // Bytes from the line of slot `index`'s connection number `generation`, on the
  // connection's reader thread or on the program's, which takes them in its idle call.
  virtual void HostReceived(int index, uint64_t generation, const uint8_t* data,
                            size_t size) = 0;

 protected:
  ~ComSlotHost() = default;
};

class ComSlot {
 public:
  static constexpr int64_t kNoTransmitterChange = INT64_MAX;

  ComSlot(int index, const PcConfig& config, Clock& clock, PcLocks& locks, ComSlotHost& host);
  ComSlot(const ComSlot&) = delete;
  ComSlot& operator=(const ComSlot&) = delete;

  // Registers decode at the base address and the seven after it.
  bool Serves(uint16_t port) const;
  uint16_t Base() const { return base_; }
  int Irq() const { return irq_; }

  // Opens, retries or reopens the host connection as an access to the registers calls
  // for; without any lock held.
  void PrepareAccess();
  // Closes the connection for good, joining its reader thread; without any lock held.
  void Close();

  // With `registers` held.
  bool Connected() const { return link_ == Link::kConnected; }
  uint64_t Generation() const { return generation_; }
  const std::string& Error() const { return error_; }
  // Of a connected slot.
  UartModel& Uart() { return *uart_; }
  const UartModel& Uart() const { return *uart_; }
  uint8_t ReadRegister(uint16_t port);
  void WriteRegister(uint16_t port, uint8_t value, UartEffects& effects);

  // Passes what a register write changed on to the host connection: the line settings,
  // the modem lines, a byte for the transmitter. Without any lock held.
  void ApplyEffects(const UartEffects& effects);
  // The program polling THRE between the bytes it sends: a transmitter with bytes in
  // flight moves on, and the burst it gathers may grow. Without any lock held.
  void WorkTransmitterInFlight();
  // Sends what the transmitter holds in its burst; without any lock held.
  void FlushBurst();
  // Moves the transmitter on when its next change has come by `now`; without any lock.
  void WorkTransmitterIfDue(int64_t now);
  // When the transmitter next needs looking at (kNoTransmitterChange: nothing in flight).
  int64_t NextTransmitterChange() const { return transmitterChange_.load(); }
  bool BurstWaiting() const { return burstWaiting_.load(); }

  // The program's idle call reading the line itself (with `registers` held unless said):
  // the connection's receive descriptor (-1: none, or not connected); the moment until
  // which bytes that trickle in one per read are let gather (0: take them at once); the
  // read, without a lock, on the program's thread, which alone closes the connection;
  // and what the read brought at `at`.
  int ReceiveDescriptor() const;
  int64_t GatherUntil() const;
  size_t TakeReceived();
  void NoteRead(size_t taken, int64_t at);

 private:
  enum class Link { kUntried, kConnected, kNone };

  void Connect();
  void Disconnect();
  // With hostIo_ held: moves the transmitter on and shows its state in the LSR.
  // `flush`: a burst the transmitter gathered goes now.
  void WorkTransmitter(bool flush = true);

  const int index_;
  const ComPortConfig config_;
  const HostConnectionFactory& connect_;
  Clock& clock_;
  PcLocks& locks_;
  ComSlotHost& host_;
  const uint16_t base_;
  const int irq_;

  // With `registers` held; connection_ changes with hostIo_ held as well.
  Link link_ = Link::kUntried;
  std::unique_ptr<UartModel> uart_;
  std::unique_ptr<hostport::HostConnection> connection_;
  std::string error_;
  bool transmitFailed_ = false;
  int64_t refusedAtTick_ = 0;
  uint64_t generation_ = 0;  // of the connection; bytes of a closed one are dropped
  std::mutex hostIo_;        // keeps the host calls in program order; taken before registers
  // With hostIo_ held.
  Transmitter transmitter_;
  hostport::LineSettings line_;
  std::atomic<int64_t> transmitterChange_{kNoTransmitterChange};
  std::atomic<bool> burstWaiting_{false};   // sent bytes held in the transmitter's burst
  std::atomic<bool> gatherBursts_{false};   // the UART's FIFO is on
  std::atomic<int64_t> characterTime_{0};   // of the line as last set
  // With `registers` held. A line that brings its bytes one per read (a UART at low
  // latency) while the program sends nothing is read a few character times after the
  // last read: `lastReadAt_` is when that was, `singleReads_` how many reads in a row
  // brought one byte since the program last sent, and `trickling_` says the line has
  // been read that way since (one byte a read, or what a gathering brought).
  bool trickling_ = false;
  int singleReads_ = 0;
  int64_t lastReadAt_ = 0;
};

}  // namespace zz::pc
