// The bus and the COM ports' host connections, the processor's side of interrupts, the
// BIOS, memory and the delay.
#include "platform/pc/software_pc.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

namespace zz::pc {

namespace {

// How long a line that brings one byte per read is let gather before the next read: a
// few character times, never more than a short moment at slow rates (where the bytes are
// far apart anyway).
constexpr int64_t kTrickleGather = 8;
constexpr int64_t kLongestGather = kNanosecondsPerMillisecond;

// Why a port has no line, shown on the screen as the program's other texts are.
constexpr const char* kNoHostConnection = "keine Verbindung für diesen Anschluss";

uint16_t ComBase(const PcConfig& config, int index) {
  const uint16_t base = config.com[index].baseAddress;
  return base ? base : kStandardComBase[index];
}

std::array<uint16_t, 4> ListedComBases(const PcConfig& config) {
  std::array<uint16_t, 4> bases{};
  for (int i = 0; i < 4; ++i) {
    const ComPortConfig& com = config.com[i];
    bases[i] = com.mapped && com.listedInBios ? ComBase(config, i) : 0;
  }
  return bases;
}

}  // namespace

SoftwarePc::SoftwarePc(PcConfig config, Clock& clock)
    : config_(std::move(config)),
      clock_(clock),
      bios_(ListedComBases(config_), config_.startTick, clock),
      pic_(config_.masterMask, config_.slaveMask) {
  for (int i = 0; i < 4; ++i) {
    ComSlot& slot = com_[i];
    slot.config = config_.com[i];
    slot.base = ComBase(config_, i);
    // A COM3 at 0x3220 is wired to IRQ 3, as the driver expects of it.
    const int standardIrq = (i == 2 && slot.base == 0x3220) ? 3 : kStandardComIrq[i];
    slot.irq = slot.config.irq >= 0 ? slot.config.irq : standardIrq;
  }
}

SoftwarePc::~SoftwarePc() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = true;
    WakeIdle();
  }
  changed_.notify_all();
  FlushBursts();
  // Closing joins each reader thread; none holds our lock while it waits.
  for (ComSlot& slot : com_) {
    if (slot.connection) slot.connection->Close();
  }
}

int SoftwarePc::SlotAt(uint16_t port) const {
  for (int i = 0; i < 4; ++i) {
    const ComSlot& slot = com_[i];
    if (slot.config.mapped && port >= slot.base && port < slot.base + 8) return i;
  }
  return -1;
}

void SoftwarePc::Connect(int index) {
  std::lock_guard<std::mutex> connecting(connectMutex_);
  ComSlot& slot = com_[index];
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slot.link == Link::kConnected) return;
  }
  std::unique_ptr<hostport::HostConnection> connection;
  std::string error;
  if (config_.connect) {
    try {
      hostport::OpenResult opened = config_.connect(index + 1);
      connection = std::move(opened.connection);
      error = opened.error.empty() ? kNoHostConnection : std::move(opened.error);
    } catch (const std::exception& e) {
      error = e.what();
    }
  } else {
    error = kNoHostConnection;
  }
  UartEffects effects;
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> io(slot.hostIo);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connection) {
      slot.link = Link::kNone;
      slot.error = error;
      slot.refusedAtTick = TicksAt(clock_.Now());
      return;
    }
    // The UART outlives its connections: a new one finds the registers as they were.
    if (!slot.uart) slot.uart = std::make_unique<UartModel>(slot.config.kind, slot.config.powerOn);
    slot.connection = std::move(connection);
    slot.link = Link::kConnected;
    slot.error.clear();
    slot.transmitFailed = false;
    generation = ++slot.generation;
    slot.transmitter.Reset();
    slot.transmitterChange.store(kNoTransmitterChange);
    slot.burstWaiting.store(false);
    effects = slot.uart->ConnectionEffects();
    UpdateIrqLines();
  }
  ApplyEffects(index, effects);
  slot.connection->Start([this, index, generation](const uint8_t* data, size_t size) {
    HostReceived(index, generation, data, size);
  });
}

void SoftwarePc::Disconnect(int index) {
  ComSlot& slot = com_[index];
  std::unique_ptr<hostport::HostConnection> dead;
  {
    std::lock_guard<std::mutex> io(slot.hostIo);
    std::lock_guard<std::mutex> lock(mutex_);
    dead = std::move(slot.connection);
    slot.link = Link::kUntried;
    ++slot.generation;
    slot.transmitterChange.store(kNoTransmitterChange);
    slot.burstWaiting.store(false);
    UpdateIrqLines();
  }
  changed_.notify_all();
  // Joins its reader thread, which finds nothing to wait for on a port that is closed.
  if (dead) dead->Close();
}

void SoftwarePc::PrepareAccess(int index) {
  if (index < 0) return;
  enum class Step { kNone, kConnect, kReopen } step = Step::kNone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const ComSlot& slot = com_[index];
    switch (slot.link) {
      case Link::kUntried:
        step = Step::kConnect;
        break;
      case Link::kNone:
        // Not at every access: a connection that takes long to refuse would stall each.
        if (TicksAt(clock_.Now()) > slot.refusedAtTick) step = Step::kConnect;
        break;
      case Link::kConnected:
        // Never from a handler: it runs on the reader thread that closing joins.
        if (!InHandler() && !slot.uart->InterruptOutputOn() &&
            (slot.transmitFailed || slot.connection->Failed())) {
          step = Step::kReopen;
        }
        break;
    }
  }
  if (step == Step::kReopen) Disconnect(index);
  if (step != Step::kNone) Connect(index);
}

uint8_t SoftwarePc::IoRead8(uint16_t port) {
  const int index = SlotAt(port);
  PrepareAccess(index);
  if (index >= 0 && port - com_[index].base == kUartLsr) {
    // The program polling THRE between the bytes it sends: the burst may grow.
    if (com_[index].transmitterChange.load() != kNoTransmitterChange) {
      std::lock_guard<std::mutex> io(com_[index].hostIo);
      WorkTransmitter(index, false);
    }
  } else {
    FlushBurst(index);
  }
  uint8_t value = 0xFF;  // an empty bus reads all ones
  std::unique_lock<std::mutex> lock(mutex_);
  {
    UartEffects unused;
    if (index >= 0) {
      ComSlot& slot = com_[index];
      if (slot.link == Link::kConnected) {
        value = slot.uart->Read(port - slot.base, unused);
        UpdateIrqLines();
      }
    } else if (PicPair::Serves(port)) {
      value = pic_.Read(port);
    }
    if (trace_) trace_->Record(In(port, value));
  }
  changed_.notify_all();
  DeliverInterrupts(lock, false);
  return value;
}

void SoftwarePc::IoWrite8(uint16_t port, uint8_t value) {
  const int index = SlotAt(port);
  PrepareAccess(index);
  UartEffects effects;
  std::unique_lock<std::mutex> lock(mutex_);
  {
    if (trace_) trace_->Record(Out(port, value));
    if (index >= 0) {
      ComSlot& slot = com_[index];
      if (slot.link == Link::kConnected) {
        slot.uart->Write(port - slot.base, value, effects);
        slot.gatherBursts.store(slot.uart->FifoOn());
        // An answer to what the program sends is taken as soon as it comes.
        if (effects.transmit) {
          slot.trickling = false;
          slot.singleReads = 0;
        }
        UpdateIrqLines();
      }
    } else if (PicPair::Serves(port)) {
      pic_.Write(port, value);
    }
  }
  changed_.notify_all();
  if (!effects.transmit && index >= 0 && com_[index].burstWaiting.load()) {
    // Bytes written before leave before whatever this write changes.
    lock.unlock();
    FlushBurst(index);
    lock.lock();
  }
  if (effects.transmit || effects.line || effects.modemLines) {
    lock.unlock();
    ApplyEffects(index, effects);
    lock.lock();
  }
  DeliverInterrupts(lock, false);
}

void SoftwarePc::ApplyEffects(int index, const UartEffects& effects) {
  if (!effects.transmit && !effects.line && !effects.modemLines) return;
  ComSlot& slot = com_[index];
  std::lock_guard<std::mutex> io(slot.hostIo);
  if (!slot.connection) return;
  if (effects.line) {
    slot.line = *effects.line;
    slot.characterTime.store(CharacterTime(slot.line));
    slot.connection->SetLine(*effects.line);
  }
  if (effects.modemLines) {
    slot.connection->SetModemLines(effects.modemLines->first, effects.modemLines->second);
  }
  if (effects.transmit) {
    slot.transmitter.Load(*effects.transmit);
    WorkTransmitter(index, false);
  }
}

void SoftwarePc::WorkTransmitter(int index, bool flush) {
  ComSlot& slot = com_[index];
  if (!slot.connection) return;
  const int64_t now = clock_.Now();
  const Transmitter::Status status = slot.transmitter.Work(
      *slot.connection, slot.line, now, slot.gatherBursts.load(), flush);
  slot.transmitterChange.store(slot.transmitter.NextChange(now).value_or(kNoTransmitterChange));
  slot.burstWaiting.store(slot.transmitter.BurstWaiting());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status.failed) {
      if (!slot.transmitFailed) {
        slot.transmitFailed = true;
        slot.uart->TransmitterFailed();
        slot.error = "die Verbindung " + slot.connection->Describe() + " ist abgebrochen";
      }
    } else {
      slot.uart->SetTransmitterState(status.holdingEmpty, status.idle);
    }
    UpdateIrqLines();
  }
  changed_.notify_all();
}

void SoftwarePc::FlushBurst(int index) {
  if (index < 0 || !com_[index].burstWaiting.load()) return;
  std::lock_guard<std::mutex> io(com_[index].hostIo);
  WorkTransmitter(index);
}

void SoftwarePc::FlushBursts() {
  for (int i = 0; i < 4; ++i) FlushBurst(i);
}

void SoftwarePc::WorkDueTransmitters() {
  const int64_t now = clock_.Now();
  for (int i = 0; i < 4; ++i) {
    if (com_[i].transmitterChange.load() > now) continue;
    std::lock_guard<std::mutex> io(com_[i].hostIo);
    WorkTransmitter(i);
  }
}

int64_t SoftwarePc::NextTransmitterChange() const {
  int64_t next = kNoTransmitterChange;
  for (const ComSlot& slot : com_) next = std::min(next, slot.transmitterChange.load());
  return next;
}

void SoftwarePc::HostReceived(int index, uint64_t generation, const uint8_t* data,
                              size_t size) {
  ComSlot& slot = com_[index];
  std::unique_lock<std::mutex> lock(mutex_);
  // The program is woken once for the chunk, not once per byte; before this thread waits
  // for room, so that a program that drains only when woken is not left asleep.
  uint64_t delivered = deliveries_;
  const auto wakeProgram = [&] {
    if (deliveries_ != delivered) WakeIdle();
    delivered = deliveries_;
  };
  for (size_t i = 0; i < size; ++i) {
    if (slot.uart->ReceiveFull() && DrainExpected(index)) wakeProgram();
    changed_.wait(lock, [&] {
      return shutdown_ || !slot.uart->ReceiveFull() || !DrainExpected(index);
    });
    if (shutdown_ || slot.generation != generation) break;
    slot.uart->ReceiveFromLine(data[i]);
    UpdateIrqLines();
    changed_.notify_all();
    DeliverInterrupts(lock, false, false);
  }
  wakeProgram();
}

bool SoftwarePc::DrainExpected(int index) const {
  if (!com_[index].uart->InterruptLine()) return false;
  const std::thread::id me = std::this_thread::get_id();
  if (delivering_) return deliveringThread_ != me;
  if (!interruptsOn_) return interruptsOffBy_ != me;
  return quiesceRequests_ > 0;
}

void SoftwarePc::UpdateIrqLines() {
  uint16_t used = 0;
  uint16_t raised = 0;
  for (const ComSlot& slot : com_) {
    if (slot.link != Link::kConnected) continue;
    used |= static_cast<uint16_t>(1u << slot.irq);
    if (slot.uart->InterruptLine()) raised |= static_cast<uint16_t>(1u << slot.irq);
  }
  for (int irq = 0; irq < 16; ++irq) {
    if (used & (1u << irq)) pic_.SetRequest(irq, (raised & (1u << irq)) != 0);
  }
}

void SoftwarePc::SetIoTrace(IoTrace* trace) {
  std::lock_guard<std::mutex> lock(mutex_);
  trace_ = trace;
}

std::string SoftwarePc::ConnectionError(int com) const {
  if (com < 1 || com > 4) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  return com_[com - 1].error;
}

uint8_t SoftwarePc::PicLowestPriority(bool slave) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slave ? pic_.Slave().LowestPriority() : pic_.Master().LowestPriority();
}

// The processor's side of interrupts: the vector table, the interrupt flag, delivery of
// what the 8259 pair passes on, and the idle call that waits for it.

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
  if (idleOnLines_) lineWaiter_.Nudge();
}

bool SoftwarePc::IdleOnLines(std::unique_lock<std::mutex>& lock, int64_t deadline,
                             uint64_t seen) {
  if (!clock_.FollowsHostTime() || !lineWaiter_.ok() || !interruptsOn_) return false;
  std::array<int, LineWaiter::kMostLines> descriptors{};
  std::array<hostport::HostConnection*, LineWaiter::kMostLines> lines{};
  std::array<int, LineWaiter::kMostLines> slotOf{};
  size_t count = 0;
  for (int i = 0; i < 4; ++i) {
    ComSlot& slot = com_[i];
    if (slot.link != Link::kConnected) continue;
    const int descriptor = slot.connection->ReceiveDescriptor();
    if (descriptor < 0) continue;
    descriptors[count] = descriptor;
    slotOf[count] = i;
    lines[count++] = slot.connection.get();
  }
  if (count == 0) return false;
  if (deliveries_ != seen || shutdown_) return true;
  // Bytes that come one per read cost a wake-up each (a sixth of a core at 115200): once
  // two reads in a row brought one byte while the program only listens, they are let
  // gather for a few character times and taken together, as a UART's FIFO gathers them
  // up to its trigger level. An answer to the program's own bytes (a handshake's two
  // bytes may come one by one) and bytes that come in groups are taken at once.
  int64_t gatherUntil = 0;
  for (size_t i = 0; i < count; ++i) {
    const ComSlot& slot = com_[slotOf[i]];
    if (!slot.trickling) continue;
    const int64_t window = std::min(kTrickleGather * slot.characterTime.load(), kLongestGather);
    gatherUntil = std::max(gatherUntil, slot.lastReadAt + window);
  }
  idleOnLines_ = true;
  lock.unlock();
  uint32_t ready = 0;
  const int64_t now = clock_.Now();
  if (gatherUntil > now) {
    // Only a nudge ends this part early: then the program looks at once.
    lineWaiter_.Wait({}, std::min(gatherUntil, deadline) - now);
  }
  if (gatherUntil <= now || clock_.Now() >= gatherUntil) {
    ready = lineWaiter_.Wait({descriptors.data(), count}, deadline - clock_.Now());
  }
  lock.lock();
  idleOnLines_ = false;
  lock.unlock();
  // The connections stay: only the program's thread connects and disconnects them (never
  // from a handler), and it is here. Their interrupts run on this thread.
  std::array<size_t, LineWaiter::kMostLines> taken{};
  for (size_t i = 0; i < count; ++i) {
    if (ready & (1u << i)) taken[i] = lines[i]->TakeReceived();
  }
  lock.lock();
  const int64_t after = clock_.Now();
  for (size_t i = 0; i < count; ++i) {
    if (!(ready & (1u << i))) continue;
    ComSlot& slot = com_[slotOf[i]];
    slot.singleReads = taken[i] == 1 ? slot.singleReads + 1 : 0;
    // A read larger than a gathering brings: the line hands on groups of its own.
    slot.trickling = slot.singleReads >= 2 || (slot.trickling && taken[i] <= kTrickleGather + 1);
    slot.lastReadAt = after;
  }
  return true;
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
    if (!IdleOnLines(lock, deadline, deliveriesSeenIdle_)) {
      clock_.WaitUntil(lock, idle_, deadline,
                       [&] { return deliveries_ != deliveriesSeenIdle_ || shutdown_; });
    }
    deliveriesSeenIdle_ = deliveries_;
  }
  WorkDueTransmitters();
}

// The BIOS, memory and the millisecond delay.

// A program that watches the clock or the keyboard may be waiting: what it sent goes.
uint16_t SoftwarePc::BiosDataWord(uint16_t offset) {
  FlushBursts();
  return bios_.Word(offset);
}

terminal::KeyCode SoftwarePc::BiosReadKey() {
  FlushBursts();
  return bios_.ReadKey();
}

std::unique_ptr<uint8_t[]> SoftwarePc::AllocateMemory(size_t size) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

void SoftwarePc::DelayMilliseconds(uint32_t ms) {
  FlushBursts();
  const int64_t end = clock_.Now() + static_cast<int64_t>(ms) * kNanosecondsPerMillisecond;
  // The delay is a busy wait on a PC, during which the UART's interrupts come: the bytes
  // of a line that the program's waits read come in as they arrive, not after it.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (uint64_t seen = deliveries_; clock_.Now() < end && !shutdown_; seen = deliveries_) {
      if (!IdleOnLines(lock, end, seen)) break;
    }
  }
  clock_.SleepUntil(end);
}

}  // namespace zz::pc
