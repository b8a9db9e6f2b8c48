#include "link/serial_port.h"

#include <cctype>
#include <string>

#include "charset/ascii_case.h"
#include "link/port_line.h"
#include "link/port_table.h"
#include "link/tick_timer.h"
#include "link/uart_registers.h"
#include "platform/pc/pc_operations.h"

namespace zz {

// Opening and closing a COM port: finding and classifying the UART, programming it,
// installing the interrupt routine and unmasking its IRQ; and undoing all of it.
namespace {

constexpr size_t kNameLength = 10;
constexpr int kHighestPortNumber = 68;
constexpr std::array<uint16_t, kPortCount> kDefaultBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint16_t kCom3AlternateBase = 0x3220;
constexpr int32_t kOpenTestBaud = 19200;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "COM" and a number: `number` 0 for COM1. kOk, kNotUsable or kNotSupported.
PortResult ParsePortName(std::string_view name, PortHandle& number) {
  const std::string upper = AsciiUpperCase(name.substr(0, kNameLength));
  if (upper.compare(0, 3, "COM") != 0 || upper.size() < 4 || !IsDigit(upper[3])) {
    return PortResult::kNotUsable;
  }
  int parsed = upper[3] - '1';
  if (upper.size() > 4 && IsDigit(upper[4])) parsed = (parsed + 1) * 10 + (upper[4] - '1');
  if (parsed < 0 || parsed >= kHighestPortNumber) return PortResult::kNotUsable;
  if (parsed >= kPortCount) return PortResult::kNotSupported;
  number = static_cast<PortHandle>(parsed);
  return PortResult::kOk;
}

bool ValidVector(uint16_t vector) {
  return vector == 0 || (vector >= kFirstMasterVector && vector <= kLastMasterVector) ||
         (vector >= kFirstSlaveVector && vector <= kLastSlaveVector);
}

uint16_t DefaultVector(int handle, uint16_t base) {
  switch (handle) {
    case 0:
      return 0x0C;
    case 2:
      return base == kCom3AlternateBase ? 0x0B : 0x0C;
    default:
      return 0x0B;
  }
}

bool OnSlave(uint16_t vector) { return vector > kLastMasterVector; }

uint8_t EnableMask(uint16_t vector) {
  return kIrqEnableMask[OnSlave(vector) ? vector - kFirstSlaveVector
                                        : vector - kFirstMasterVector];
}

PortResult Fail(SerialPort& port, PortResult code) {
  port.open = false;
  return code;
}

}  // namespace

bool PortIsOpen(PortHandle handle) { return FindOpenPort(handle) != nullptr; }

UartType PortUartType(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  return port ? port->uartType : UartType::kNone;
}

int ComNumberOfPortName(std::string_view name) {
  PortHandle handle = 0;
  return ParsePortName(name, handle) == PortResult::kOk ? handle + 1 : 0;
}

PortResult PortOpen(std::string_view name, uint16_t vector, PortHandle& opened) {
  PortHandle handle = 0;
  if (const PortResult parsed = ParsePortName(name, handle); parsed != PortResult::kOk) {
    return parsed;
  }
  // The mask table has entries for the sixteen IRQ vectors only.
  if (!ValidVector(vector)) return PortResult::kNotUsable;
  SerialPort& port = PortTable()[handle];
  if (port.open) return PortResult::kAlreadyOpen;

  const uint16_t biosBase = pc::BiosDataWord(static_cast<uint16_t>(2 * handle));
  port.base = biosBase ? biosBase : kDefaultBase[handle];
  if (pc::IoRead8(port.base + kRegIirFcr) & kIirNotAUart) return PortResult::kNotUsable;
  port.open = true;

  PortLine saved;
  PortGetLine(handle, saved);
  port.savedBaud = saved.baud;
  port.savedDataBits = saved.dataBits;
  port.savedParity = saved.parity;
  port.savedStopBits = saved.stopBits;
  const uint8_t mcr = pc::IoRead8(port.base + kRegMcr);
  port.savedDtr = (mcr & kMcrDtr) ? ModemSwitch::kOn : ModemSwitch::kOff;
  port.savedRts = (mcr & kMcrRts) ? ModemSwitch::kOn : ModemSwitch::kOff;

  port.uartType = PortDetectUart(port.base);
  if (port.uartType == UartType::kNone) return Fail(port, PortResult::kNotUsable);

  PortLine check;
  PortSetLine(handle, kOpenTestBaud, 8, 'N', 1);
  PortGetLine(handle, check);
  if (check.baud != kOpenTestBaud) return Fail(port, PortResult::kNotUsable);
  if (port.savedBaud < 50 || port.savedDataBits < 7) {
    PortSetLine(handle, 2400, 8, 'N', 1);
  } else {
    PortSetLine(handle, port.savedBaud, port.savedDataBits, port.savedParity,
                port.savedStopBits);
  }

  port.bufferSize = kReceiveBufferSize;
  port.readIndex = 0;
  port.writeIndex = 0;
  port.buffer = pc::AllocateMemory(kReceiveBufferSize);
  if (!port.buffer) return Fail(port, PortResult::kNoMemory);

  pc::IoRead8(port.base + kRegData);
  pc::IoRead8(port.base + kRegLsr);
  pc::IoRead8(port.base + kRegMsr);
  if (port.uartType > UartType::kNoFifo) {
    pc::IoWrite8(port.base + kRegIirFcr, kFcrFifoOnClearTrigger1);
  }

  // No failure is possible from here on: vector and controllers are touched last.
  const uint8_t slaveMask = pc::IoRead8(kPicSlaveMask);
  const uint8_t masterMask = pc::IoRead8(kPicMasterMask);
  port.vector = vector ? vector : DefaultVector(handle, port.base);
  port.previousHandler = pc::GetInterruptVector(static_cast<uint8_t>(port.vector));
  pc::SetInterruptVector(static_cast<uint8_t>(port.vector), PortInterruptEntry(handle));
  if (OnSlave(port.vector)) {
    pc::IoWrite8(kPicSlaveMask, slaveMask & EnableMask(port.vector));
  } else {
    pc::IoWrite8(kPicMasterMask, masterMask & EnableMask(port.vector));
  }

  pc::IoWrite8(port.base + kRegMcr, pc::IoRead8(port.base + kRegMcr) | kMcrOut2);
  pc::IoWrite8(port.base + kRegIer, kIerReceivedData);
  FlushRing(port);

  pc::IoWrite8(kPicMasterCommand, OnSlave(port.vector) ? kPicIrq1Lowest : kPicIrq2Lowest);
  port.priorityChanged = true;
  opened = handle;
  return PortResult::kOk;
}

PortResult PortClose(PortHandle handle) {
  SerialPort* found = FindOpenPort(handle);
  if (!found) return PortResult::kNotOpen;
  SerialPort& port = *found;
  pc::IoWrite8(port.base + kRegIer, 0x00);
  pc::IoWrite8(port.base + kRegMcr, pc::IoRead8(port.base + kRegMcr) & ~kMcrOut2);

  const uint16_t maskPort = OnSlave(port.vector) ? kPicSlaveMask : kPicMasterMask;
  pc::IoWrite8(maskPort, pc::IoRead8(maskPort) | static_cast<uint8_t>(~EnableMask(port.vector)));
  // Returns once our routine can no longer be running: the buffer may go.
  pc::SetInterruptVector(static_cast<uint8_t>(port.vector), port.previousHandler);
  port.buffer.reset();

  if (port.uartType > UartType::kNoFifo) pc::IoWrite8(port.base + kRegIirFcr, kFcrFifoOffClear);
  port.open = false;

  if (port.priorityChanged) {
    port.priorityChanged = false;
    bool otherChanged = false;
    for (const SerialPort& other : PortTable()) otherChanged |= other.open && other.priorityChanged;
    if (!otherChanged) pc::IoWrite8(kPicMasterCommand, kPicIrq7Lowest);
  }
  return PortResult::kOk;
}

// The receive interrupt routine and the ring buffer it fills; sending and the buffer
// operations of the program's side.
namespace {

// One byte per interrupt: no IIR or LSR read, nothing waited for.
void PortReceiveInterrupt(SerialPort& port) {
  pc::InterruptsOn();  // let devices of higher priority in
  const uint8_t byte = pc::IoRead8(port.base + kRegData);
  const uint16_t write = port.writeIndex.load(std::memory_order_relaxed);
  const uint16_t next = static_cast<uint16_t>((write + 1) % port.bufferSize);
  if (next != port.readIndex.load(std::memory_order_acquire)) {
    port.buffer[write] = byte;
    port.writeIndex.store(next, std::memory_order_release);
  }  // a full buffer drops the byte; the block check finds the loss
  pc::IoWrite8(kPicMasterCommand, kPicEndOfInterrupt);
  if (port.vector > kLastMasterVector) pc::IoWrite8(kPicSlaveCommand, kPicEndOfInterrupt);
}

template <int kHandle>
void InterruptEntry() {
  PortReceiveInterrupt(PortTable()[kHandle]);
}

constexpr std::array<pc::InterruptHandler, kPortCount> kEntries = {
    &InterruptEntry<0>, &InterruptEntry<1>, &InterruptEntry<2>, &InterruptEntry<3>};

bool RingEmpty(const SerialPort& port) {
  return port.readIndex.load(std::memory_order_relaxed) ==
         port.writeIndex.load(std::memory_order_acquire);
}

}  // namespace

pc::InterruptHandler PortInterruptEntry(PortHandle handle) { return kEntries[handle]; }

GetCharResult PortGetChar(PortHandle handle, uint8_t& byte, uint16_t timeoutTicks) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return GetCharResult::kNotOpen;
  if (RingEmpty(*port)) {
    TickTimer timer;
    TimerStart(timer);
    for (;;) {
      if (timer.elapsedTicks >= timeoutTicks) {
        byte = 0;
        return GetCharResult::kTimeOut;
      }
      if (!RingEmpty(*port)) break;
      pc::ReleaseTimeSlice();
      TimerElapsed(timer);
    }
  }
  const uint16_t read = port->readIndex.load(std::memory_order_relaxed);
  byte = port->buffer[read];
  port->readIndex.store(static_cast<uint16_t>((read + 1) % port->bufferSize),
                        std::memory_order_release);
  return GetCharResult::kByte;
}

// No flow control: XON/XOFF are data and CTS is not looked at. The wait for the
// transmitter is bounded, so that a dead connection ends in an error, not a hang.
PortResult PortPutChar(PortHandle handle, uint8_t byte) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return PortResult::kNotOpen;
  if (!(pc::IoRead8(port->base + kRegLsr) & kLsrTransmitterEmpty)) {
    TickTimer timer;
    TimerStart(timer);
    do {
      if (TimerElapsed(timer) >= kTransmitWaitTicks) return PortResult::kTransmitterStuck;
      pc::ReleaseTimeSlice();
    } while (!(pc::IoRead8(port->base + kRegLsr) & kLsrTransmitterEmpty));
  }
  pc::IoWrite8(port->base + kRegData, byte);
  return PortResult::kOk;
}

PortResult PortFlushInput(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return PortResult::kNotOpen;
  FlushRing(*port);
  return PortResult::kOk;
}

bool PortInputEmpty(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  return !port || RingEmpty(*port);
}

bool PortOverrun(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  return port && (pc::IoRead8(port->base + kRegLsr) & kLsrOverrun);
}

// Finding out what sits at a COM port's address. Each step writes registers and reads
// back what a UART of the class would hold; the first mismatch ends the test.
UartType PortDetectUart(uint16_t base) {
  auto in = [base](uint16_t reg) { return pc::IoRead8(base + reg); };
  auto out = [base](uint16_t reg, uint8_t value) { pc::IoWrite8(base + reg, value); };

  // LCR and, through the divisor latch, DLM hold what was written.
  out(kRegLcr, 0xAA);
  if (in(kRegLcr) != 0xAA) return UartType::kNone;
  out(kRegIer, 0x55);
  if (in(kRegIer) != 0x55) return UartType::kNone;
  out(kRegLcr, 0x55);
  if (in(kRegLcr) != 0x55) return UartType::kNone;
  // IER keeps its four low bits (some chips all eight).
  out(kRegIer, 0x55);
  const uint8_t ier = in(kRegIer);
  if (ier != 0x05 && ier != 0x55) return UartType::kNone;
  out(kRegIirFcr, 0x00);
  out(kRegIer, 0x00);
  if (in(kRegIirFcr) != kIirNoInterrupt) return UartType::kNone;
  // Loop-back: the modem inputs follow the outputs.
  out(kRegMcr, 0xF5);
  in(kRegMcr);
  out(kRegMcr, 0x10);
  in(kRegMsr);
  if ((in(kRegMsr) & 0xF0) != 0x00) return UartType::kNone;
  out(kRegMcr, 0x1F);
  if ((in(kRegMsr) & 0xF0) != 0xF0) return UartType::kNone;
  out(kRegMcr, kMcrDtr | kMcrRts);
  // Scratch register: absent on the 8250.
  out(kRegScratch, 0x55);
  if (in(kRegScratch) != 0x55) return UartType::k8250;
  out(kRegScratch, 0x00);
  // A working FIFO reports itself in IIR's top bits.
  out(kRegIirFcr, kFcrFifoTest);
  if ((in(kRegIirFcr) & kIirFifoBits) != kIirFifoBits) return UartType::kNoFifo;
  out(kRegIirFcr, 0x00);
  out(kRegLcr, kLcrDivisorLatch);
  out(kRegIirFcr, kFcrFifoOnClearTrigger1);
  if (in(kRegIirFcr) == 0x07) {
    out(kRegLcr, 0x00);
    out(kRegIirFcr, 0x00);
    return UartType::k16550Latched;
  }
  out(kRegLcr, 0x00);
  return UartType::k16550;
}

}  // namespace zz
