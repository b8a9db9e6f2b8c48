// What the block link and telegram layers use of the serial port driver and of the PC:
// the driver's byte operations, the BIOS tick count, the millisecond delay, the Escape
// poll and the idle call of busy waits. The link normally runs on `DriverLinkPort()`,
// which forwards to the port driver; tests and fuzzing put a scripted line in its place.
#pragma once

#include <cstdint>
#include <string_view>

#include "link/port_line.h"
#include "link/serial_port.h"

namespace zz {

class LinkPort {
 public:
  virtual ~LinkPort() = default;

  // Port driver operations, with the driver's handles and results; `Open` sets `handle`
  // on kOk only.
  virtual PortResult Open(std::string_view name, uint16_t vector, int& handle) = 0;
  virtual PortResult Close(int handle) = 0;
  virtual PortResult SetLine(int handle, int32_t baud, int dataBits, char parity,
                             int stopBits) = 0;
  virtual void RestoreLine(int handle) = 0;
  virtual ModemState SetDtr(int handle, ModemSwitch how) = 0;
  virtual ModemState SetRts(int handle, ModemSwitch how) = 0;
  virtual PortResult PutChar(int handle, uint8_t byte) = 0;
  virtual GetCharResult GetChar(int handle, uint8_t& byte, uint16_t timeoutTicks) = 0;
  virtual bool IsOpen(int handle) = 0;
  virtual bool InputEmpty(int handle) = 0;
  virtual bool Overrun(int handle) = 0;
  virtual UartType UartTypeOf(int handle) = 0;

  // The PC around the port.
  virtual uint16_t TickCount() = 0;  // low word of the BIOS tick count
  virtual void DelayMilliseconds(uint16_t milliseconds) = 0;
  virtual bool EscapePressed() = 0;
  virtual void ReleaseTimeSlice() = 0;
};

// The port driver and the software PC behind the `LinkPort` operations.
LinkPort& DriverLinkPort();

}  // namespace zz
