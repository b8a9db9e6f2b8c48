// Opening and closing a COM port: finding and classifying the UART, programming it,
// installing the interrupt routine and unmasking its IRQ; and undoing all of it.
#include <cctype>
#include <string>

#include "charset/ascii_case.h"
#include "link/port_table.h"
#include "link/uart_registers.h"
#include "platform/pc/pc_operations.h"

namespace zz {

namespace {

constexpr size_t kNameLength = 10;
constexpr int kHighestPortNumber = 68;
constexpr std::array<uint16_t, kPortCount> kDefaultBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint16_t kCom3AlternateBase = 0x3220;
constexpr int32_t kOpenTestBaud = 19200;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "COM" and a number: 0 for COM1; kPortNotUsable or kPortNotSupported otherwise.
int ParsePortName(std::string_view name) {
  const std::string upper = AsciiUpperCase(name.substr(0, kNameLength));
  if (upper.compare(0, 3, "COM") != 0 || upper.size() < 4 || !IsDigit(upper[3])) {
    return kPortNotUsable;
  }
  int number = upper[3] - '1';
  if (upper.size() > 4 && IsDigit(upper[4])) number = (number + 1) * 10 + (upper[4] - '1');
  if (number < 0 || number >= kHighestPortNumber) return kPortNotUsable;
  if (number >= kPortCount) return kPortNotSupported;
  return number;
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

int16_t Fail(SerialPort& port, int16_t code) {
  port.open = false;
  return code;
}

}  // namespace

int16_t PortOpen(std::string_view name, uint16_t vector) {
  const int number = ParsePortName(name);
  if (number < 0) return static_cast<int16_t>(number);
  // The mask table has entries for the sixteen IRQ vectors only.
  if (!ValidVector(vector)) return kPortNotUsable;
  const PortHandle handle = static_cast<PortHandle>(number);
  SerialPort& port = PortTable()[handle];
  if (port.open) return kPortAlreadyOpen;

  const uint16_t biosBase = pc::BiosDataWord(static_cast<uint16_t>(2 * handle));
  port.base = biosBase ? biosBase : kDefaultBase[handle];
  if (pc::IoRead8(port.base + kRegIirFcr) & kIirNotAUart) return kPortNotUsable;
  port.open = true;

  PortLine saved;
  PortGetLine(handle, saved);
  port.savedBaud = saved.baud;
  port.savedDataBits = saved.dataBits;
  port.savedParity = saved.parity;
  port.savedStopBits = saved.stopBits;
  const uint8_t mcr = pc::IoRead8(port.base + kRegMcr);
  port.savedDtr = (mcr & kMcrDtr) ? 1 : 0;
  port.savedRts = (mcr & kMcrRts) ? 1 : 0;

  port.uartType = PortDetectUart(port.base);
  if (port.uartType == kUartNone) return Fail(port, kPortNotUsable);

  PortLine check;
  PortSetLine(handle, kOpenTestBaud, 8, 'N', 1);
  PortGetLine(handle, check);
  if (check.baud != kOpenTestBaud) return Fail(port, kPortNotUsable);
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
  if (!port.buffer) return Fail(port, kPortNoMemory);

  pc::IoRead8(port.base + kRegData);
  pc::IoRead8(port.base + kRegLsr);
  pc::IoRead8(port.base + kRegMsr);
  if (port.uartType > kUartNoFifo) {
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
  return handle;
}

int16_t PortClose(PortHandle handle) {
  SerialPort* found = FindOpenPort(handle);
  if (!found) return kPortNotOpen;
  SerialPort& port = *found;
  pc::IoWrite8(port.base + kRegIer, 0x00);
  pc::IoWrite8(port.base + kRegMcr, pc::IoRead8(port.base + kRegMcr) & ~kMcrOut2);

  const uint16_t maskPort = OnSlave(port.vector) ? kPicSlaveMask : kPicMasterMask;
  pc::IoWrite8(maskPort, pc::IoRead8(maskPort) | static_cast<uint8_t>(~EnableMask(port.vector)));
  // Returns once our routine can no longer be running: the buffer may go.
  pc::SetInterruptVector(static_cast<uint8_t>(port.vector), port.previousHandler);
  port.buffer.reset();

  if (port.uartType > kUartNoFifo) pc::IoWrite8(port.base + kRegIirFcr, kFcrFifoOffClear);
  port.open = false;

  if (port.priorityChanged) {
    port.priorityChanged = false;
    bool otherChanged = false;
    for (const SerialPort& other : PortTable()) otherChanged |= other.open && other.priorityChanged;
    if (!otherChanged) pc::IoWrite8(kPicMasterCommand, kPicIrq7Lowest);
  }
  return 0;
}

}  // namespace zz
