#include "link/port_table.h"

#include "link/uart_registers.h"
#include "platform/pc/pc_operations.h"

namespace zz {

std::array<SerialPort, kPortCount>& PortTable() {
  static std::array<SerialPort, kPortCount> table;
  return table;
}

SerialPort* OpenPort(PortHandle handle) {
  if (handle < 0 || handle >= kPortCount) return nullptr;
  SerialPort& port = PortTable()[handle];
  return port.open ? &port : nullptr;
}

void FlushRing(SerialPort& port) {
  pc::InterruptsOff();
  port.readIndex.store(0, std::memory_order_relaxed);
  port.writeIndex.store(0, std::memory_order_relaxed);
  pc::InterruptsOn();
}

void ResetPortTable() {
  for (SerialPort& port : PortTable()) {
    port.buffer.reset();
    port.bufferSize = 0;
    port.readIndex = 0;
    port.writeIndex = 0;
    port.open = false;
    port.priorityChanged = false;
    port.previousHandler = nullptr;
    port.uartType = kUartNone;
  }
}

bool PortIsOpen(PortHandle handle) { return OpenPort(handle) != nullptr; }

UartType PortUartType(PortHandle handle) {
  SerialPort* port = OpenPort(handle);
  return port ? port->uartType : kUartNone;
}

}  // namespace zz
