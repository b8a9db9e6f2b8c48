// The bus, the way a received byte takes to its interrupt, the idle call, the BIOS,
// memory and the delay; the bare PC in force when none is installed.
#include "platform/pc/software_pc.h"

#include <algorithm>
#include <new>

namespace zz::pc {

namespace {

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
      pic_(config_.masterMask, config_.slaveMask),
      interrupts_(pic_, locks_.changed),
      com_{ComSlot(0, config_, clock_, locks_, *this), ComSlot(1, config_, clock_, locks_, *this),
           ComSlot(2, config_, clock_, locks_, *this), ComSlot(3, config_, clock_, locks_, *this)} {}

SoftwarePc::~SoftwarePc() {
  {
    std::lock_guard<std::mutex> lock(locks_.registers);
    interrupts_.Shutdown();
    WakeIdle();
  }
  locks_.changed.notify_all();
  FlushBursts();
  // Closing joins each reader thread; none holds our lock while it waits.
  for (ComSlot& slot : com_) slot.Close();
}

int SoftwarePc::SlotAt(uint16_t port) const {
  for (int i = 0; i < 4; ++i) {
    if (com_[i].Serves(port)) return i;
  }
  return -1;
}

uint8_t SoftwarePc::IoRead8(uint16_t port) {
  const int index = SlotAt(port);
  if (index >= 0) com_[index].PrepareAccess();
  if (index >= 0 && port - com_[index].Base() == kUartLsr) {
    // The program polling THRE between the bytes it sends: the burst may grow.
    com_[index].WorkTransmitterInFlight();
  } else {
    FlushBurst(index);
  }
  uint8_t value = 0xFF;  // an empty bus reads all ones
  std::unique_lock<std::mutex> lock(locks_.registers);
  {
    if (index >= 0) {
      ComSlot& slot = com_[index];
      if (slot.Connected()) {
        value = slot.ReadRegister(port);
        UpdateIrqLines();
      }
    } else if (PicPair::Serves(port)) {
      value = pic_.Read(port);
    }
    if (trace_) trace_->Record(In(port, value));
  }
  locks_.changed.notify_all();
  DeliverInterrupts(lock, false);
  return value;
}

void SoftwarePc::IoWrite8(uint16_t port, uint8_t value) {
  const int index = SlotAt(port);
  if (index >= 0) com_[index].PrepareAccess();
  UartEffects effects;
  std::unique_lock<std::mutex> lock(locks_.registers);
  {
    if (trace_) trace_->Record(Out(port, value));
    if (index >= 0) {
      ComSlot& slot = com_[index];
      if (slot.Connected()) {
        slot.WriteRegister(port, value, effects);
        UpdateIrqLines();
      }
    } else if (PicPair::Serves(port)) {
      pic_.Write(port, value);
    }
  }
  locks_.changed.notify_all();
  if (!effects.transmit && index >= 0 && com_[index].BurstWaiting()) {
    // Bytes written before leave before whatever this write changes.
    lock.unlock();
    FlushBurst(index);
    lock.lock();
  }
  if (effects.transmit || effects.line || effects.modemLines) {
    lock.unlock();
    com_[index].ApplyEffects(effects);
    lock.lock();
  }
  DeliverInterrupts(lock, false);
}

void SoftwarePc::FlushBurst(int index) {
  if (index >= 0) com_[index].FlushBurst();
}

void SoftwarePc::FlushBursts() {
  for (ComSlot& slot : com_) slot.FlushBurst();
}

void SoftwarePc::WorkDueTransmitters() {
  const int64_t now = clock_.Now();
  for (ComSlot& slot : com_) slot.WorkTransmitterIfDue(now);
}

int64_t SoftwarePc::NextTransmitterChange() const {
  int64_t next = ComSlot::kNoTransmitterChange;
  for (const ComSlot& slot : com_) next = std::min(next, slot.NextTransmitterChange());
  return next;
}

void SoftwarePc::HostReceived(int index, uint64_t generation, const uint8_t* data,
                              size_t size) {
  ComSlot& slot = com_[index];
  std::unique_lock<std::mutex> lock(locks_.registers);
  // The program is woken once for the chunk, not once per byte; before this thread waits
  // for room, so that a program that drains only when woken is not left asleep.
  uint64_t delivered = interrupts_.Deliveries();
  const auto wakeProgram = [&] {
    if (interrupts_.Deliveries() != delivered) WakeIdle();
    delivered = interrupts_.Deliveries();
  };
  for (size_t i = 0; i < size; ++i) {
    if (slot.Uart().ReceiveFull() && DrainExpected(index)) wakeProgram();
    locks_.changed.wait(lock, [&] {
      return interrupts_.ShutDown() || !slot.Uart().ReceiveFull() || !DrainExpected(index);
    });
    if (interrupts_.ShutDown() || slot.Generation() != generation) break;
    slot.Uart().ReceiveFromLine(data[i]);
    UpdateIrqLines();
    locks_.changed.notify_all();
    DeliverInterrupts(lock, false, false);
  }
  wakeProgram();
}

bool SoftwarePc::DrainExpected(int index) const {
  return com_[index].Uart().InterruptLine() && interrupts_.OtherThreadWillDeliver();
}

void SoftwarePc::UpdateIrqLines() {
  uint16_t used = 0;
  uint16_t raised = 0;
  for (const ComSlot& slot : com_) {
    if (!slot.Connected()) continue;
    used |= static_cast<uint16_t>(1u << slot.Irq());
    if (slot.Uart().InterruptLine()) raised |= static_cast<uint16_t>(1u << slot.Irq());
  }
  for (int irq = 0; irq < 16; ++irq) {
    if (used & (1u << irq)) pic_.SetRequest(irq, (raised & (1u << irq)) != 0);
  }
}

void SoftwarePc::SetIoTrace(IoTrace* trace) {
  std::lock_guard<std::mutex> lock(locks_.registers);
  trace_ = trace;
}

std::string SoftwarePc::ConnectionError(int com) const {
  if (com < 1 || com > 4) return {};
  std::lock_guard<std::mutex> lock(locks_.registers);
  return com_[com - 1].Error();
}

uint8_t SoftwarePc::PicLowestPriority(bool slave) const {
  std::lock_guard<std::mutex> lock(locks_.registers);
  return slave ? pic_.Slave().LowestPriority() : pic_.Master().LowestPriority();
}

bool SoftwarePc::InHandler() const { return interrupts_.InHandler(); }

InterruptHandler SoftwarePc::GetInterruptVector(uint8_t vector) {
  std::lock_guard<std::mutex> lock(locks_.registers);
  return interrupts_.Vector(vector);
}

void SoftwarePc::SetInterruptVector(uint8_t vector, InterruptHandler handler) {
  std::unique_lock<std::mutex> lock(locks_.registers);
  interrupts_.SetVector(lock, vector, handler);
  DeliverInterrupts(lock, false);
}

void SoftwarePc::InterruptsOff() {
  std::unique_lock<std::mutex> lock(locks_.registers);
  interrupts_.TurnOff(lock);
}

void SoftwarePc::InterruptsOn() {
  std::unique_lock<std::mutex> lock(locks_.registers);
  const bool nested = interrupts_.TurnOn();
  // Delivery starts before the lock is released, so that no reader thread sees the
  // flag on with nobody delivering. Inside a handler this lets higher priorities in.
  DeliverInterrupts(lock, nested);
}

bool SoftwarePc::InterruptsEnabled() const {
  std::lock_guard<std::mutex> lock(locks_.registers);
  return interrupts_.On();
}

void SoftwarePc::DeliverInterrupts(std::unique_lock<std::mutex>& lock, bool nested,
                                   bool wakeIdle) {
  if (interrupts_.Deliver(lock, nested) && wakeIdle) WakeIdle();
}

// The idle call: the program waiting for an interrupt, a key or the clock.

void SoftwarePc::WakeIdle() {
  idle_.notify_all();
  if (idleOnLines_) lineWaiter_.Nudge();
}

bool SoftwarePc::IdleOnLines(std::unique_lock<std::mutex>& lock, int64_t deadline,
                             uint64_t seen) {
  if (!clock_.FollowsHostTime() || !lineWaiter_.ok() || !interrupts_.On()) return false;
  std::array<int, LineWaiter::kMostLines> descriptors{};
  std::array<ComSlot*, LineWaiter::kMostLines> lines{};
  size_t count = 0;
  for (ComSlot& slot : com_) {
    const int descriptor = slot.ReceiveDescriptor();
    if (descriptor < 0) continue;
    descriptors[count] = descriptor;
    lines[count++] = &slot;
  }
  if (count == 0) return false;
  if (interrupts_.Deliveries() != seen || interrupts_.ShutDown()) return true;
  int64_t gatherUntil = 0;
  for (size_t i = 0; i < count; ++i) gatherUntil = std::max(gatherUntil, lines[i]->GatherUntil());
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
    if (ready & (1u << i)) lines[i]->NoteRead(taken[i], after);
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
    std::unique_lock<std::mutex> lock(locks_.registers);
    const int64_t deadline = std::min(StartOfTick(TicksAt(clock_.Now()) + 1), transmitter);
    if (!IdleOnLines(lock, deadline, deliveriesSeenIdle_)) {
      clock_.WaitUntil(lock, idle_, deadline, [&] {
        return interrupts_.Deliveries() != deliveriesSeenIdle_ || interrupts_.ShutDown();
      });
    }
    deliveriesSeenIdle_ = interrupts_.Deliveries();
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
    std::unique_lock<std::mutex> lock(locks_.registers);
    for (uint64_t seen = interrupts_.Deliveries(); clock_.Now() < end && !interrupts_.ShutDown();
         seen = interrupts_.Deliveries()) {
      if (!IdleOnLines(lock, end, seen)) break;
    }
  }
  clock_.SleepUntil(end);
}

namespace {

// The PC in force when none is installed: no COM port connected.
PcOperations& BarePc() {
  static RealClock clock;
  static SoftwarePc pc(PcConfig{}, clock);
  return pc;
}

}  // namespace

InstallSlot<PcOperations>& PcSlot() {
  static InstallSlot<PcOperations> slot(&BarePc);
  return slot;
}

}  // namespace zz::pc
