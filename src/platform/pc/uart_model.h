// A UART of the 8250 family as the PC's bus sees it: eight registers at a base address,
// a 16-byte receive FIFO on the 16550A, the interrupt identification by priority, modem
// control with loop-back. The line side is the host connection; what the model wants done
// there (bytes to send, line and modem settings) it hands back as effects, so that the
// caller does that slow work outside the machine's lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/hostport/host_connection.h"

namespace zz::pc {

// Register offsets.
inline constexpr int kUartData = 0;  // RBR read, THR write; DLL with DLAB
inline constexpr int kUartIer = 1;   // DLM with DLAB
inline constexpr int kUartIir = 2;   // IIR read, FCR write
inline constexpr int kUartLcr = 3;
inline constexpr int kUartMcr = 4;
inline constexpr int kUartLsr = 5;
inline constexpr int kUartMsr = 6;
inline constexpr int kUartScratch = 7;

inline constexpr uint8_t kIerReceive = 0x01;
inline constexpr uint8_t kIerTransmit = 0x02;
inline constexpr uint8_t kIerLineStatus = 0x04;
inline constexpr uint8_t kIerModemStatus = 0x08;

inline constexpr uint8_t kIirNone = 0x01;
inline constexpr uint8_t kIirModemStatus = 0x00;
inline constexpr uint8_t kIirTransmit = 0x02;
inline constexpr uint8_t kIirReceive = 0x04;
inline constexpr uint8_t kIirLineStatus = 0x06;
inline constexpr uint8_t kIirTimeout = 0x0C;
inline constexpr uint8_t kIirFifoOn = 0xC0;

inline constexpr uint8_t kFcrEnable = 0x01;
inline constexpr uint8_t kFcrClearReceive = 0x02;
inline constexpr uint8_t kFcrClearTransmit = 0x04;
inline constexpr uint8_t kFcrTriggerMask = 0xC0;

inline constexpr uint8_t kLcrWordMask = 0x03;
inline constexpr uint8_t kLcrStop2 = 0x04;
inline constexpr uint8_t kLcrParity = 0x08;
inline constexpr uint8_t kLcrEven = 0x10;
inline constexpr uint8_t kLcrStick = 0x20;
inline constexpr uint8_t kLcrDlab = 0x80;

inline constexpr uint8_t kMcrDtr = 0x01;
inline constexpr uint8_t kMcrRts = 0x02;
inline constexpr uint8_t kMcrOut1 = 0x04;
inline constexpr uint8_t kMcrOut2 = 0x08;
inline constexpr uint8_t kMcrLoop = 0x10;

inline constexpr uint8_t kLsrDataReady = 0x01;
inline constexpr uint8_t kLsrOverrun = 0x02;
inline constexpr uint8_t kLsrParity = 0x04;
inline constexpr uint8_t kLsrFraming = 0x08;
inline constexpr uint8_t kLsrBreak = 0x10;
inline constexpr uint8_t kLsrThrEmpty = 0x20;
inline constexpr uint8_t kLsrIdle = 0x40;
inline constexpr uint8_t kLsrErrors = kLsrOverrun | kLsrParity | kLsrFraming | kLsrBreak;

inline constexpr uint8_t kMsrDeltas = 0x0F;
inline constexpr uint8_t kMsrCts = 0x10;
inline constexpr uint8_t kMsrDsr = 0x20;
inline constexpr uint8_t kMsrRi = 0x40;
inline constexpr uint8_t kMsrDcd = 0x80;

inline constexpr uint32_t kUartClockDivisorBase = 115200;

enum class UartKind {
  k16550A,             // FIFO, scratch register
  k16550AFcrReadback,  // as 16550A, but offset 2 reads the last FCR value while DLAB is set
  k16450,              // scratch register, no FIFO
  k8250,               // no scratch register, no FIFO
  kNoLoopback,         // answers like a 16550A but its loop-back does not work
};

// What the registers hold when the machine starts (as a BIOS or an earlier program left them).
struct UartPowerOn {
  uint16_t divisor = 12;  // 9600 baud
  uint8_t lcr = 0x03;     // 8N1
  uint8_t mcr = 0x00;
};

struct UartEffects {
  std::optional<uint8_t> transmit;
  std::optional<hostport::LineSettings> line;
  std::optional<std::pair<bool, bool>> modemLines;  // DTR, RTS
};

class UartModel {
 public:
  static constexpr int kFifoSize = 16;

  UartModel(UartKind kind, const UartPowerOn& powerOn);

  uint8_t Read(int offset, UartEffects& effects);
  void Write(int offset, uint8_t value, UartEffects& effects);

  // What a newly opened host connection must be told so that it runs the line as the
  // registers say. Nothing is in flight on it: the transmitter is ready again.
  UartEffects ConnectionEffects();
  // A byte from the line (ignored in loop-back, where the line input is cut off).
  void ReceiveFromLine(uint8_t byte);
  bool ReceiveFull() const;
  // Where the byte written to THR is: still held (THRE clear), or gone to the shift
  // register (THRE), and whether the line has sent it (TEMT). Set by whoever moves the
  // bytes to the host connection.
  void SetTransmitterState(bool holdingEmpty, bool idle);
  // The host connection refused a byte: the transmitter is not ready again until a new
  // connection is made.
  void TransmitterFailed();

  // The interrupt output as the PC wires it: a pending interrupt gated by OUT2.
  bool InterruptLine() const { return pendingId_ != kIirNone && (mcr_ & kMcrOut2); }
  bool LoopBack() const { return mcr_ & kMcrLoop; }
  // OUT2 on: a driver has the port open (it gates the interrupt line only then).
  bool InterruptOutputOn() const { return mcr_ & kMcrOut2; }
  // The line as the host connection should run it, when the divisor makes sense.
  std::optional<hostport::LineSettings> LineInUse() const;
  // The FIFOs are on: the transmitter may send what the program writes back to back.
  bool FifoOn() const { return HasFifo() && (fcr_ & kFcrEnable); }

 private:
  bool HasFifo() const { return kind_ != UartKind::k16450 && kind_ != UartKind::k8250; }
  int ReceiveCapacity() const { return FifoOn() ? kFifoSize : 1; }
  int TriggerLevel() const;
  void ReceiveByte(uint8_t byte);
  uint8_t TakeReceived();
  void ClearReceive();
  void WriteFcr(uint8_t value);
  void WriteMcr(uint8_t value, UartEffects& effects);
  uint8_t ModemInputs() const;
  void UpdateModemStatus();
  void UpdateInterrupt();

  UartKind kind_;
  uint16_t divisor_;
  uint8_t ier_ = 0;
  uint8_t fcr_ = 0;
  uint8_t fcrWritten_ = 0;
  uint8_t lcr_;
  uint8_t mcr_;
  uint8_t lsr_ = kLsrThrEmpty | kLsrIdle;
  uint8_t msr_ = 0;
  uint8_t scratch_ = 0;
  uint8_t pendingId_ = kIirNone;
  bool transmitPending_ = false;  // THR empty interrupt not yet taken by an IIR read
  bool transmitterFailed_ = false;
  std::array<uint8_t, kFifoSize> fifo_{};
  int fifoHead_ = 0;
  int fifoCount_ = 0;
  std::optional<std::pair<bool, bool>> modemLinesSent_;
  std::optional<hostport::LineSettings> lineSent_;
};

}  // namespace zz::pc
