// The driver's records of COM1..COM4, one per port for the whole run. A record is in use
// while `open` is set. The interrupt routine writes `writeIndex` and the slot it names;
// the program writes `readIndex`: each index is one atomic word, so neither side locks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "link/port_types.h"
#include "platform/pc/pc_operations.h"

namespace zz {

struct SerialPort {
  uint16_t base = 0;
  uint16_t vector = 0;
  pc::InterruptHandler previousHandler = nullptr;
  std::unique_ptr<uint8_t[]> buffer;
  uint16_t bufferSize = 0;
  std::atomic<uint16_t> readIndex{0};
  std::atomic<uint16_t> writeIndex{0};
  bool open = false;
  bool priorityChanged = false;
  int32_t savedBaud = 0;
  int16_t savedDataBits = 0;
  char savedParity = 'N';
  int16_t savedStopBits = 0;
  ModemSwitch savedDtr = ModemSwitch::kOff;
  ModemSwitch savedRts = ModemSwitch::kOff;
  UartType uartType = UartType::kNone;
};

inline constexpr int kPortCount = 4;

std::array<SerialPort, kPortCount>& PortTable();
// The record of an open port, or null.
SerialPort* FindOpenPort(PortHandle handle);
// Empties the ring buffer with interrupts off (the routine may not run meanwhile).
void FlushRing(SerialPort& port);
// Forgets every record, for tests: only when no interrupt routine can run any more
// (the software PC that had them installed is gone).
void ResetPortTable();
// The entry installed on the vector of port `handle`.
pc::InterruptHandler PortInterruptEntry(PortHandle handle);

}  // namespace zz
