// Finding out what sits at a COM port's address. Each step writes registers and reads
// back what a UART of the class would hold; the first mismatch ends the test.
#include "link/serial_port.h"
#include "link/uart_registers.h"
#include "platform/pc/pc_operations.h"

namespace zz {

UartType PortDetectUart(uint16_t base) {
  auto in = [base](uint16_t reg) { return pc::IoRead8(base + reg); };
  auto out = [base](uint16_t reg, uint8_t value) { pc::IoWrite8(base + reg, value); };

  // LCR and, through the divisor latch, DLM hold what was written.
  out(kRegLcr, 0xAA);
  if (in(kRegLcr) != 0xAA) return kUartNone;
  out(kRegIer, 0x55);
  if (in(kRegIer) != 0x55) return kUartNone;
  out(kRegLcr, 0x55);
  if (in(kRegLcr) != 0x55) return kUartNone;
  // IER keeps its four low bits (some chips all eight).
  out(kRegIer, 0x55);
  const uint8_t ier = in(kRegIer);
  if (ier != 0x05 && ier != 0x55) return kUartNone;
  out(kRegIirFcr, 0x00);
  out(kRegIer, 0x00);
  if (in(kRegIirFcr) != kIirNoInterrupt) return kUartNone;
  // Loop-back: the modem inputs follow the outputs.
  out(kRegMcr, 0xF5);
  in(kRegMcr);
  out(kRegMcr, 0x10);
  in(kRegMsr);
  if ((in(kRegMsr) & 0xF0) != 0x00) return kUartNone;
  out(kRegMcr, 0x1F);
  if ((in(kRegMsr) & 0xF0) != 0xF0) return kUartNone;
  out(kRegMcr, kMcrDtr | kMcrRts);
  // Scratch register: absent on the 8250.
  out(kRegScratch, 0x55);
  if (in(kRegScratch) != 0x55) return kUart8250;
  out(kRegScratch, 0x00);
  // A working FIFO reports itself in IIR's top bits.
  out(kRegIirFcr, kFcrFifoTest);
  if ((in(kRegIirFcr) & kIirFifoBits) != kIirFifoBits) return kUartNoFifo;
  out(kRegIirFcr, 0x00);
  out(kRegLcr, kLcrDivisorLatch);
  out(kRegIirFcr, kFcrFifoOnClearTrigger1);
  if (in(kRegIirFcr) == 0x07) {
    out(kRegLcr, 0x00);
    out(kRegIirFcr, 0x00);
    return kUart16550Latched;
  }
  out(kRegLcr, 0x00);
  return kUart16550;
}

}  // namespace zz
