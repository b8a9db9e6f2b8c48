// The receive interrupt routine and the ring buffer it fills; sending and the buffer
// operations of the program's side.
#include "link/port_table.h"
#include "link/tick_timer.h"
#include "link/uart_registers.h"
#include "platform/pc/pc_operations.h"

namespace zz {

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

int16_t PortGetChar(PortHandle handle, uint8_t& byte, uint16_t timeoutTicks) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return kPortNotOpen;
  if (RingEmpty(*port)) {
    TickTimer timer;
    TimerStart(timer);
    for (;;) {
      if (timer.elapsedTicks >= timeoutTicks) {
        byte = 0;
        return 0;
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
  return 1;
}

// No flow control: XON/XOFF are data and CTS is not looked at. The wait for the
// transmitter is bounded, so that a dead connection ends in an error, not a hang.
int16_t PortPutChar(PortHandle handle, uint8_t byte) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return kPortNotOpen;
  if (!(pc::IoRead8(port->base + kRegLsr) & kLsrTransmitterEmpty)) {
    TickTimer timer;
    TimerStart(timer);
    do {
      if (TimerElapsed(timer) >= kTransmitWaitTicks) return kPortTransmitterStuck;
      pc::ReleaseTimeSlice();
    } while (!(pc::IoRead8(port->base + kRegLsr) & kLsrTransmitterEmpty));
  }
  pc::IoWrite8(port->base + kRegData, byte);
  return 0;
}

int16_t PortFlushInput(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  if (!port) return kPortNotOpen;
  FlushRing(*port);
  return 0;
}

bool PortInputEmpty(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  return !port || RingEmpty(*port);
}

bool PortOverrun(PortHandle handle) {
  SerialPort* port = FindOpenPort(handle);
  return port && (pc::IoRead8(port->base + kRegLsr) & kLsrOverrun);
}

}  // namespace zz
