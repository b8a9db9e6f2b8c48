#include "platform/pc/com_slot.h"

#include <algorithm>
#include <exception>

namespace zz::pc {

namespace {

// How long a line that brings one byte per read is let gather before the next read: a
// few character times, never more than a short moment at slow rates (where the bytes are
// far apart anyway).
constexpr int64_t kTrickleGather = 8;
constexpr int64_t kLongestGather = kNanosecondsPerMillisecond;

// Why a port has no line, shown on the screen as the program's other texts are.
constexpr const char* kNoHostConnection = "keine Verbindung für diesen Anschluss";

int WiredIrq(const ComPortConfig& config, int index, uint16_t base) {
  if (config.irq >= 0) return config.irq;
  // A COM3 at 0x3220 is wired to IRQ 3, as the driver expects of it.
  return (index == 2 && base == 0x3220) ? 3 : kStandardComIrq[index];
}

}  // namespace

ComSlot::ComSlot(int index, const PcConfig& config, Clock& clock, PcLocks& locks,
                 ComSlotHost& host)
    : index_(index),
      config_(config.com[index]),
      connect_(config.connect),
      clock_(clock),
      locks_(locks),
      host_(host),
      base_(ComBase(config, index)),
      irq_(WiredIrq(config_, index, base_)) {}

bool ComSlot::Serves(uint16_t port) const {
  return config_.mapped && port >= base_ && port < base_ + 8;
}

void ComSlot::Connect() {
  std::lock_guard<std::mutex> connecting(locks_.connect);
  {
    std::lock_guard<std::mutex> lock(locks_.registers);
    if (link_ == Link::kConnected) return;
  }
  std::unique_ptr<hostport::HostConnection> connection;
  std::string error;
  if (connect_) {
    try {
      hostport::OpenResult opened = connect_(index_ + 1);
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
    std::lock_guard<std::mutex> io(hostIo_);
    std::lock_guard<std::mutex> lock(locks_.registers);
    if (!connection) {
      link_ = Link::kNone;
      error_ = error;
      refusedAtTick_ = TicksAt(clock_.Now());
      return;
    }
    if (!uart_) uart_ = std::make_unique<UartModel>(config_.kind, config_.powerOn);
    connection_ = std::move(connection);
    link_ = Link::kConnected;
    error_.clear();
    transmitFailed_ = false;
    generation = ++generation_;
    transmitter_.Reset();
    transmitterChange_.store(kNoTransmitterChange);
    burstWaiting_.store(false);
    effects = uart_->ConnectionEffects();
    host_.UpdateIrqLines();
  }
  ApplyEffects(effects);
  connection_->Start([this, generation](const uint8_t* data, size_t size) {
    host_.HostReceived(index_, generation, data, size);
  });
}

void ComSlot::Disconnect() {
  std::unique_ptr<hostport::HostConnection> dead;
  {
    std::lock_guard<std::mutex> io(hostIo_);
    std::lock_guard<std::mutex> lock(locks_.registers);
    dead = std::move(connection_);
    link_ = Link::kUntried;
    ++generation_;
    transmitterChange_.store(kNoTransmitterChange);
    burstWaiting_.store(false);
    host_.UpdateIrqLines();
  }
  locks_.changed.notify_all();
  // Joins its reader thread, which finds nothing to wait for on a port that is closed.
  if (dead) dead->Close();
}

void ComSlot::PrepareAccess() {
  enum class Step { kNone, kConnect, kReopen } step = Step::kNone;
  {
    std::lock_guard<std::mutex> lock(locks_.registers);
    switch (link_) {
      case Link::kUntried:
        step = Step::kConnect;
        break;
      case Link::kNone:
        // Not at every access: a connection that takes long to refuse would stall each.
        if (TicksAt(clock_.Now()) > refusedAtTick_) step = Step::kConnect;
        break;
      case Link::kConnected:
        // Never from a handler: it runs on the reader thread that closing joins.
        if (!host_.InHandler() && !uart_->InterruptOutputOn() &&
            (transmitFailed_ || connection_->Failed())) {
          step = Step::kReopen;
        }
        break;
    }
  }
  if (step == Step::kReopen) Disconnect();
  if (step != Step::kNone) Connect();
}

void ComSlot::Close() {
  if (connection_) connection_->Close();
}

uint8_t ComSlot::ReadRegister(uint16_t port) {
  UartEffects unused;
  return uart_->Read(port - base_, unused);
}

void ComSlot::WriteRegister(uint16_t port, uint8_t value, UartEffects& effects) {
  uart_->Write(port - base_, value, effects);
  gatherBursts_.store(uart_->FifoOn());
  // An answer to what the program sends is taken as soon as it comes.
  if (effects.transmit) {
    trickling_ = false;
    singleReads_ = 0;
  }
}

void ComSlot::ApplyEffects(const UartEffects& effects) {
  if (!effects.transmit && !effects.line && !effects.modemLines) return;
  std::lock_guard<std::mutex> io(hostIo_);
  if (!connection_) return;
  if (effects.line) {
    line_ = *effects.line;
    characterTime_.store(CharacterTime(line_));
    connection_->SetLine(*effects.line);
  }
  if (effects.modemLines) {
    connection_->SetModemLines(effects.modemLines->first, effects.modemLines->second);
  }
  if (effects.transmit) {
    transmitter_.Load(*effects.transmit);
    WorkTransmitter(false);
  }
}

void ComSlot::WorkTransmitter(bool flush) {
  if (!connection_) return;
  const int64_t now = clock_.Now();
  const Transmitter::Status status =
      transmitter_.Work(*connection_, line_, now, gatherBursts_.load(), flush);
  transmitterChange_.store(transmitter_.NextChange(now).value_or(kNoTransmitterChange));
  burstWaiting_.store(transmitter_.BurstWaiting());
  {
    std::lock_guard<std::mutex> lock(locks_.registers);
    if (status.failed) {
      if (!transmitFailed_) {
        transmitFailed_ = true;
        uart_->TransmitterFailed();
        error_ = "die Verbindung " + connection_->Describe() + " ist abgebrochen";
      }
    } else {
      uart_->SetTransmitterState(status.holdingEmpty, status.idle);
    }
    host_.UpdateIrqLines();
  }
  locks_.changed.notify_all();
}

void ComSlot::WorkTransmitterInFlight() {
  if (transmitterChange_.load() == kNoTransmitterChange) return;
  std::lock_guard<std::mutex> io(hostIo_);
  WorkTransmitter(false);
}

void ComSlot::FlushBurst() {
  if (!burstWaiting_.load()) return;
  std::lock_guard<std::mutex> io(hostIo_);
  WorkTransmitter();
}

void ComSlot::WorkTransmitterIfDue(int64_t now) {
  if (transmitterChange_.load() > now) return;
  std::lock_guard<std::mutex> io(hostIo_);
  WorkTransmitter();
}

int ComSlot::ReceiveDescriptor() const {
  return link_ == Link::kConnected ? connection_->ReceiveDescriptor() : -1;
}

// Bytes that come one per read cost a wake-up each (a sixth of a core at 115200): once
// two reads in a row brought one byte while the program only listens, they are let
// gather for a few character times and taken together, as a UART's FIFO gathers them up
// to its trigger level. An answer to the program's own bytes (a handshake's two bytes
// may come one by one) and bytes that come in groups are taken at once.
int64_t ComSlot::GatherUntil() const {
  if (!trickling_) return 0;
  return lastReadAt_ + std::min(kTrickleGather * characterTime_.load(), kLongestGather);
}

size_t ComSlot::TakeReceived() { return connection_->TakeReceived(); }

void ComSlot::NoteRead(size_t taken, int64_t at) {
  singleReads_ = taken == 1 ? singleReads_ + 1 : 0;
  // A read larger than a gathering brings: the line hands on groups of its own.
  trickling_ = singleReads_ >= 2 || (trickling_ && taken <= kTrickleGather + 1);
  lastReadAt_ = at;
}

}  // namespace zz::pc
