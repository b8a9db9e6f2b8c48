/*
 * Keeps the register state of one UART and applies bus accesses and line events to it. Write puts
 * what the host connection must do (a byte, line settings, DTR and RTS) into the effects; bytes
 * come in through ReceiveFromLine, transmitter progress through SetTransmitterState. Both sides
 * meet in lsr_, msr_ and the receive FIFO, from which UpdateInterrupt derives pendingId_. A change
 * to one of these must therefore be followed by UpdateInterrupt, or the interrupt line goes stale.
 */
#include "platform/pc/uart_model.h"

namespace zz::pc {

namespace {
// A peer on the line keeps CTS, DSR and DCD up; RI is quiet.
constexpr uint8_t kLineModemInputs = kMsrCts | kMsrDsr | kMsrDcd;
constexpr uint32_t kLowestUsableBaud = 50;

bool SameLine(const hostport::LineSettings& a, const hostport::LineSettings& b) {
  return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity &&
         a.stopBits == b.stopBits;
}
}  // namespace

UartModel::UartModel(UartKind kind, const UartPowerOn& powerOn)
    : kind_(kind), divisor_(powerOn.divisor), lcr_(powerOn.lcr), mcr_(powerOn.mcr & 0x1F) {
  // Set directly and not through UpdateModemStatus, so that the inputs present at power-on leave
  // no delta bits.
  msr_ = ModemInputs();
}

// Forgets what the previous connection was told, so that WriteMcr reports DTR and RTS even when
// they are unchanged. The failed flag must fall before SetTransmitterState, which does nothing
// while it is set. If a byte was still held, that call also marks the THR-empty interrupt pending,
// so a driver waiting for it goes on.
UartEffects UartModel::ConnectionEffects() {
  UartEffects effects;
  lineSent_ = LineInUse();
  effects.line = lineSent_;
  modemLinesSent_.reset();
  WriteMcr(mcr_, effects);
  transmitterFailed_ = false;
  SetTransmitterState(true, true);
  return effects;
}

uint8_t UartModel::Read(int offset, UartEffects&) {
  uint8_t value = 0xFF;
  switch (offset) {
    case kUartData:
      if (lcr_ & kLcrDlab) return static_cast<uint8_t>(divisor_ & 0xFF);
      value = TakeReceived();
      break;
    case kUartIer:
      if (lcr_ & kLcrDlab) return static_cast<uint8_t>(divisor_ >> 8);
      return ier_;
    case kUartIir:
      if (kind_ == UartKind::k16550AFcrReadback && (lcr_ & kLcrDlab)) return fcrWritten_;
      value = static_cast<uint8_t>(pendingId_ | (FifoOn() ? kIirFifoOn : 0));
      // Reading the identification takes a THR-empty interrupt away.
      if (pendingId_ == kIirTransmit) transmitPending_ = false;
      break;
    case kUartLcr:
      return lcr_;
    case kUartMcr:
      return mcr_;
    case kUartLsr:
      value = lsr_;
      lsr_ &= ~kLsrErrors;  // reading reports and clears the error bits
      break;
    case kUartMsr:
      value = msr_;
      msr_ &= ~kMsrDeltas;
      break;
    case kUartScratch:
      return kind_ == UartKind::k8250 ? 0xFF : scratch_;
  }
  UpdateInterrupt();
  return value;
}

void UartModel::Write(int offset, uint8_t value, UartEffects& effects) {
  switch (offset) {
    case kUartData:
      if (lcr_ & kLcrDlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        return;
      }
      if (transmitterFailed_) return;
      if (LoopBack() && kind_ != UartKind::kNoLoopback) {
        ReceiveByte(value);  // inside the chip: gone at once
        lsr_ |= kLsrThrEmpty | kLsrIdle;
        transmitPending_ = true;
      } else {
        // Held until the host connection has taken it (SetTransmitterState).
        effects.transmit = value;
        lsr_ &= ~(kLsrThrEmpty | kLsrIdle);
        transmitPending_ = false;
      }
      break;
    case kUartIer:
      if (lcr_ & kLcrDlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        return;
      }
      // Enabling the interrupt while THR is already empty raises it at once, so a driver can start
      // sending from its handler; writing the same bit again raises nothing.
      if ((value & kIerTransmit) && !(ier_ & kIerTransmit) && (lsr_ & kLsrThrEmpty)) {
        transmitPending_ = true;
      }
      ier_ = value & 0x0F;
      break;
    case kUartIir:
      WriteFcr(value);
      break;
    case kUartLcr: {
      lcr_ = value;
      // Settings go out only once the latch is closed, since the divisor is written in halves:
      // from 12 to 0x0106 it can pass through 0x0006, which would be 19200 baud. An unusable
      // divisor sends nothing and leaves lineSent_ alone.
      if (!(lcr_ & kLcrDlab)) {
        std::optional<hostport::LineSettings> line = LineInUse();
        if (line && !(lineSent_ && SameLine(*lineSent_, *line))) {
          lineSent_ = line;
          effects.line = line;
        }
      }
      break;
    }
    case kUartMcr:
      WriteMcr(value, effects);
      break;
    case kUartLsr:
    case kUartMsr:
      return;  // read-only here
    case kUartScratch:
      scratch_ = value;
      return;
  }
  UpdateInterrupt();
}

void UartModel::WriteFcr(uint8_t value) {
  if (!HasFifo()) return;
  fcrWritten_ = value;
  // Compares with the enable bit in force, so rewriting 0x01 while the FIFO is on keeps the
  // received bytes.
  if ((value ^ fcr_) & kFcrEnable) {
    ClearReceive();  // switching the FIFO on or off empties it
  } else if (value & kFcrClearReceive) {
    ClearReceive();
  }
  // The transmitter holds nothing here, so clearing its FIFO has no visible effect.
  fcr_ = value & (kFcrEnable | kFcrTriggerMask);
}

void UartModel::WriteMcr(uint8_t value, UartEffects& effects) {
  mcr_ = value & 0x1F;
  // Loop-back forces the outputs to the line off.
  const bool loop = LoopBack() && kind_ != UartKind::kNoLoopback;
  std::pair<bool, bool> lines{!loop && (mcr_ & kMcrDtr), !loop && (mcr_ & kMcrRts)};
  if (modemLinesSent_ != lines) {
    modemLinesSent_ = lines;
    effects.modemLines = lines;
  }
  UpdateModemStatus();
}

uint8_t UartModel::ModemInputs() const {
  if (!LoopBack() || kind_ == UartKind::kNoLoopback) return kLineModemInputs;
  uint8_t inputs = 0;
  if (mcr_ & kMcrRts) inputs |= kMsrCts;
  if (mcr_ & kMcrDtr) inputs |= kMsrDsr;
  if (mcr_ & kMcrOut1) inputs |= kMsrRi;
  if (mcr_ & kMcrOut2) inputs |= kMsrDcd;
  return inputs;
}

// Compares the new inputs with the high nibble and adds the changes to deltas not yet read.
// Setting loop-back with all outputs off takes the inputs from 0xB0 to 0, so msr_ becomes 0x0B:
// CTS, DSR and DCD changed.
void UartModel::UpdateModemStatus() {
  const uint8_t now = ModemInputs();
  const uint8_t before = msr_ & 0xF0;
  uint8_t deltas = 0;
  if ((now ^ before) & kMsrCts) deltas |= 0x01;
  if ((now ^ before) & kMsrDsr) deltas |= 0x02;
  if ((before & kMsrRi) && !(now & kMsrRi)) deltas |= 0x04;  // trailing edge of RI
  if ((now ^ before) & kMsrDcd) deltas |= 0x08;
  msr_ = static_cast<uint8_t>(now | (msr_ & kMsrDeltas) | deltas);
}

int UartModel::TriggerLevel() const {
  static constexpr int kLevels[4] = {1, 4, 8, 14};
  return FifoOn() ? kLevels[fcr_ >> 6] : 1;
}

void UartModel::ReceiveFromLine(uint8_t byte) {
  if (LoopBack() && kind_ != UartKind::kNoLoopback) return;
  ReceiveByte(byte);
}

bool UartModel::ReceiveFull() const { return fifoCount_ >= ReceiveCapacity(); }

void UartModel::ReceiveByte(uint8_t byte) {
  if (fifoCount_ >= ReceiveCapacity()) {
    lsr_ |= kLsrOverrun;
    if (!FifoOn()) fifo_[fifoHead_] = byte;  // without FIFO the new byte overwrites RBR
  } else {
    // The FIFO is a ring: with head 14 and 5 bytes held, the next one goes to slot 19 % 16 = 3.
    fifo_[(fifoHead_ + fifoCount_) % kFifoSize] = byte;
    ++fifoCount_;
  }
  lsr_ |= kLsrDataReady;
  UpdateInterrupt();
}

uint8_t UartModel::TakeReceived() {
  if (fifoCount_ == 0) return fifo_[fifoHead_];  // RBR keeps its last byte
  uint8_t byte = fifo_[fifoHead_];
  // Without the FIFO the head stays put, so that a later read of the empty register finds the same
  // byte.
  if (FifoOn()) fifoHead_ = (fifoHead_ + 1) % kFifoSize;
  --fifoCount_;
  if (fifoCount_ == 0) lsr_ &= ~kLsrDataReady;
  return byte;
}

// Leaves the error bits alone; they go when LSR is read. The caller has to run UpdateInterrupt
// afterwards.
void UartModel::ClearReceive() {
  fifoHead_ = 0;
  fifoCount_ = 0;
  lsr_ &= ~kLsrDataReady;
}

void UartModel::SetTransmitterState(bool holdingEmpty, bool idle) {
  if (transmitterFailed_) return;
  // Only the step from held to empty counts, so repeated reports of an empty THR do not bring back
  // an interrupt already taken.
  if (holdingEmpty && !(lsr_ & kLsrThrEmpty)) transmitPending_ = true;
  lsr_ = static_cast<uint8_t>((lsr_ & ~(kLsrThrEmpty | kLsrIdle)) |
                              (holdingEmpty ? kLsrThrEmpty : 0) |
                              (holdingEmpty && idle ? kLsrIdle : 0));
  UpdateInterrupt();
}

void UartModel::TransmitterFailed() {
  transmitterFailed_ = true;
  lsr_ &= ~(kLsrThrEmpty | kLsrIdle);
  transmitPending_ = false;
  UpdateInterrupt();
}

std::optional<hostport::LineSettings> UartModel::LineInUse() const {
  // Zero is tested first because it cannot be divided by. The quotient is a whole number: divisor
  // 2304 gives 50 and passes, 2305 gives 49 and yields no settings.
  if (divisor_ == 0 || kUartClockDivisorBase / divisor_ < kLowestUsableBaud) return std::nullopt;
  hostport::LineSettings line;
  line.baud = kUartClockDivisorBase / divisor_;
  line.dataBits = 5 + (lcr_ & kLcrWordMask);
  line.stopBits = (lcr_ & kLcrStop2) ? 2 : 1;
  if (!(lcr_ & kLcrParity)) {
    line.parity = 'N';
  } else if (lcr_ & kLcrStick) {
    line.parity = (lcr_ & kLcrEven) ? 'S' : 'M';
  } else {
    line.parity = (lcr_ & kLcrEven) ? 'E' : 'O';
  }
  return line;
}

// The one place that decides which interrupt the UART reports, by the 16550's priority:
// line status, received data (or its FIFO time-out), transmitter empty, modem status.
void UartModel::UpdateInterrupt() {
  // Lower causes are not lost while a higher one is reported: their flags stay set and are found
  // by a later call. kIirModemStatus is 0, so a zero here is a pending interrupt; kIirNone alone
  // means idle.
  uint8_t id = kIirNone;
  if ((ier_ & kIerLineStatus) && (lsr_ & kLsrErrors)) {
    id = kIirLineStatus;
  } else if ((ier_ & kIerReceive) && fifoCount_ >= TriggerLevel()) {
    id = kIirReceive;
  } else if ((ier_ & kIerReceive) && fifoCount_ > 0) {
    id = kIirTimeout;  // below the trigger level: reported as the character time-out
  } else if ((ier_ & kIerTransmit) && transmitPending_) {
    id = kIirTransmit;
  } else if ((ier_ & kIerModemStatus) && (msr_ & kMsrDeltas)) {
    id = kIirModemStatus;
  }
  pendingId_ = id;
}

}  // namespace zz::pc
