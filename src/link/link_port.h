// What the block link and telegram layers use of the serial port driver and of the PC:
// the driver's byte operations, the BIOS tick count, the millisecond delay, the Escape
// poll and the idle call of busy waits. The link normally runs on `DriverLinkPort()`,
// which forwards to the port driver; tests and fuzzing put a scripted line in its place.
#pragma once

#include <cstdint>
#include <string_view>

namespace zz {

class LinkPort {
 public:
  virtual ~LinkPort() = default;

  // Port driver operations; handles and negative results as the driver defines them.
  virtual int Open(std::string_view name, uint16_t vector) = 0;
  virtual int Close(int handle) = 0;
  virtual int SetLine(int handle, int32_t baud, int dataBits, char parity, int stopBits) = 0;
  virtual void RestoreLine(int handle) = 0;
  // how: 0 off, 1 on, 2 query.
  virtual int SetDtr(int handle, int how) = 0;
  virtual int SetRts(int handle, int how) = 0;
  virtual int PutChar(int handle, uint8_t byte) = 0;
  // 1 byte taken, 0 time-out (byte set to 0), negative when the port is not open.
  virtual int GetChar(int handle, uint8_t& byte, uint16_t timeoutTicks) = 0;
  virtual bool IsOpen(int handle) = 0;
  virtual bool InputEmpty(int handle) = 0;
  virtual bool Overrun(int handle) = 0;
  virtual int UartType(int handle) = 0;

  // The PC around the port.
  virtual uint16_t TickCount() = 0;  // low word of the BIOS tick count
  virtual void DelayMilliseconds(uint16_t milliseconds) = 0;
  virtual bool EscapePressed() = 0;
  virtual void ReleaseTimeSlice() = 0;
};

// The port driver and the software PC behind the `LinkPort` operations.
LinkPort& DriverLinkPort();

}  // namespace zz
