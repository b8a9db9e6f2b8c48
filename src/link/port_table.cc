/*
 * Hands out the port records, which last for the whole run, and gives access by handle to those
 * that are open.
 */
#include "link/port_table.h"

#include <memory>

#include "base/run_state.h"
#include "link/uart_registers.h"
#include "platform/pc/pc_operations.h"

namespace zz {

namespace {

using PortRecords = std::array<SerialPort, kPortCount>;

// The records hold atomics, which cannot be assigned: each is made anew.
void MakeRecordsFresh(PortRecords& records) {
  for (SerialPort& port : records) {
    // Rebuilding in place frees the old ring buffer and keeps the record's address.
    std::destroy_at(&port);
    std::construct_at(&port);
  }
}

}  // namespace

PortRecords& PortTable() { return OnePerRun<PortRecords, PortRecords, &MakeRecordsFresh>(); }

SerialPort* FindOpenPort(PortHandle handle) {
  // Checked before indexing, since callers may pass a handle outside 0..3.
  if (handle < 0 || handle >= kPortCount) return nullptr;
  SerialPort& port = PortTable()[handle];
  return port.open ? &port : nullptr;
}

void FlushRing(SerialPort& port) {
  // Normally the routine alone writes writeIndex; it must stay out until both indices are 0.
  pc::InterruptsOff();
  port.readIndex.store(0, std::memory_order_relaxed);
  port.writeIndex.store(0, std::memory_order_relaxed);
  pc::InterruptsOn();
}

void ResetPortTable() { MakeRecordsFresh(PortTable()); }

}  // namespace zz
