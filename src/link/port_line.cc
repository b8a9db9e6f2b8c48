// Line settings (divisor and LCR) and the modem outputs DTR and RTS.
#include "link/port_line.h"

#include <cctype>

#include "link/port_table.h"
#include "link/uart_registers.h"
#include "platform/pc/pc_operations.h"

namespace zz {

namespace {
// This rate gives divisor 1; a higher one would truncate to 0.
constexpr int32_t kHighestBaud = 115200;
// The divisor latch has 16 bits: rates below 115200 / 65535 cannot be programmed.
constexpr int32_t kLowestNonZeroBaud = 2;

// Reads MCR and writes it back with one bit changed, so the other modem output and OUT2 keep their
// state. Handle and switch value are checked before the register is touched, and a query only
// reads.
ModemState SetModemBit(PortHandle handle, ModemSwitch how, uint8_t bit) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return ModemState::kNotOpen;
  if (how != ModemSwitch::kOff && how != ModemSwitch::kOn && how != ModemSwitch::kQuery) {
    return ModemState::kBadParameter;
  }
  const uint8_t mcr = pc::IoRead8(port->base + kRegMcr);
  if (how == ModemSwitch::kQuery) return (mcr & bit) ? ModemState::kOn : ModemState::kOff;
  pc::IoWrite8(port->base + kRegMcr, how == ModemSwitch::kOn ? (mcr | bit) : (mcr & ~bit));
  return how == ModemSwitch::kOn ? ModemState::kOn : ModemState::kOff;
}
}  // namespace

PortResult PortSetLine(PortHandle handle, int32_t baud, int16_t dataBits, char parity,
                       int16_t stopBits) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return PortResult::kNotOpen;
  if (baud < 0 || baud > kHighestBaud || (baud != 0 && baud < kLowestNonZeroBaud)) {
    return PortResult::kBadParameter;
  }
  if (dataBits < 5 || dataBits > 8) return PortResult::kBadParameter;
  // LCR is built up in a local and written only after all parameters have passed. For 7E2: 7 - 5 =
  // 2, plus 04h for two stop bits and 18h for even parity, gives 1Eh.
  uint8_t lcr = static_cast<uint8_t>(dataBits - 5);
  if (stopBits == 2) {
    lcr |= kLcrTwoStopBits;
  } else if (stopBits != 1) {
    return PortResult::kBadParameter;
  }
  switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'N':
      break;
    case 'O':
      lcr |= kLcrParityOdd;
      break;
    case 'E':
      lcr |= kLcrParityEven;
      break;
    default:
      return PortResult::kBadParameter;
  }
  // The division truncates: 9600 gives 12 and 110 gives 1047. Rate 0 is kept as divisor 0 to avoid
  // dividing by zero, and PortGetLine reads it back as 0.
  const uint16_t divisor = baud ? static_cast<uint16_t>(kDivisorBase / baud) : 0;
  // While the latch bit is set, the data and IER addresses reach the two divisor bytes. The last
  // LCR write must clear it, or later data transfers would hit the divisor.
  pc::IoWrite8(port->base + kRegLcr, lcr | kLcrDivisorLatch);
  pc::IoWrite8(port->base + kRegData, static_cast<uint8_t>(divisor & 0xFF));
  pc::IoWrite8(port->base + kRegIer, static_cast<uint8_t>(divisor >> 8));
  pc::IoWrite8(port->base + kRegLcr, lcr & ~kLcrDivisorLatch);
  FlushRing(*port);  // bytes received at the old settings mean nothing at the new ones
  return PortResult::kOk;
}

// Reads the settings back from the registers, so the rate is the one the divisor really gives:
// 100000 is set as divisor 1 and reads as 115200. LCR has to be read first, because opening the
// latch overwrites the frame bits, which are put back afterwards.
PortResult PortGetLine(PortHandle handle, PortLine& line) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return PortResult::kNotOpen;
  const uint8_t lcr = pc::IoRead8(port->base + kRegLcr);
  line.dataBits = static_cast<int16_t>(5 + (lcr & kLcrWordLength));
  // Bit 0 of this pair enables parity and bit 1 selects even, so 1 is odd, 3 is even, and 2 still
  // means none.
  switch ((lcr >> 3) & 3) {
    case 1:
      line.parity = 'O';
      break;
    case 3:
      line.parity = 'E';
      break;
    default:
      line.parity = 'N';
  }
  line.stopBits = (lcr & kLcrTwoStopBits) ? 2 : 1;
  pc::IoWrite8(port->base + kRegLcr, kLcrDivisorLatch);
  const uint8_t low = pc::IoRead8(port->base + kRegData);
  const uint8_t high = pc::IoRead8(port->base + kRegIer);
  pc::IoWrite8(port->base + kRegLcr, lcr & ~kLcrDivisorLatch);
  const uint16_t divisor = static_cast<uint16_t>(low | (high << 8));
  line.baud = divisor ? kDivisorBase / divisor : 0;
  return PortResult::kOk;
}

// Must run while the port is still open, since the saved values are reached through its table
// entry. Going through PortSetLine also empties the receive buffer.
void PortRestoreLine(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return;
  PortSetLine(handle, port->savedBaud, port->savedDataBits, port->savedParity,
              port->savedStopBits);
  PortSetDtr(handle, port->savedDtr);
  PortSetRts(handle, port->savedRts);
}

ModemState PortSetDtr(PortHandle handle, ModemSwitch how) {
  return SetModemBit(handle, how, kMcrDtr);
}
ModemState PortSetRts(PortHandle handle, ModemSwitch how) {
  return SetModemBit(handle, how, kMcrRts);
}

}  // namespace zz
