/*
 * Carries the link's calls to the serial port driver, and its timing, keyboard and idle calls to
 * the PC layer. The link holds handles as int while the driver takes PortHandle, so calls on a
 * port convert the handle on the way. The adapter keeps no state of its own, which lets one shared
 * instance serve every caller.
 */
#include "link/link_port.h"

#include "link/keyboard_poll.h"
#include "link/port_line.h"
#include "link/serial_port.h"
#include "platform/pc/pc_operations.h"

namespace zz {

namespace {

constexpr uint16_t kBdaTickCountLow = 0x6C;

class DriverPort final : public LinkPort {
 public:
  PortResult Open(std::string_view name, uint16_t vector, int& handle) override {
    PortHandle opened = 0;
    const PortResult result = PortOpen(name, vector, opened);
    if (result == PortResult::kOk) handle = opened;
    return result;
  }
  PortResult Close(int handle) override { return PortClose(Handle(handle)); }
  PortResult SetLine(int handle, int32_t baud, int dataBits, char parity,
                     int stopBits) override {
    return PortSetLine(Handle(handle), baud, static_cast<int16_t>(dataBits), parity,
                       static_cast<int16_t>(stopBits));
  }
  void RestoreLine(int handle) override { PortRestoreLine(Handle(handle)); }
  ModemState SetDtr(int handle, ModemSwitch how) override {
    return PortSetDtr(Handle(handle), how);
  }
  ModemState SetRts(int handle, ModemSwitch how) override {
    return PortSetRts(Handle(handle), how);
  }
  PortResult PutChar(int handle, uint8_t byte) override {
    return PortPutChar(Handle(handle), byte);
  }
  GetCharResult GetChar(int handle, uint8_t& byte, uint16_t timeoutTicks) override {
    return PortGetChar(Handle(handle), byte, timeoutTicks);
  }
  bool IsOpen(int handle) override { return PortIsOpen(Handle(handle)); }
  bool InputEmpty(int handle) override { return PortInputEmpty(Handle(handle)); }
  bool Overrun(int handle) override { return PortOverrun(Handle(handle)); }
  UartType UartTypeOf(int handle) override { return PortUartType(Handle(handle)); }

  // The word wraps after 65535, so elapsed time must be taken as a 16-bit difference: from 65530
  // to 4 is 10 ticks.
  uint16_t TickCount() override { return pc::BiosDataWord(kBdaTickCountLow); }
  void DelayMilliseconds(uint16_t milliseconds) override { pc::DelayMilliseconds(milliseconds); }
  // Without the zz:: qualifier the name would find this member and call itself without end.
  bool EscapePressed() override { return zz::EscapePressed(); }
  void ReleaseTimeSlice() override { pc::ReleaseTimeSlice(); }

 private:
  // Handles outside the table stay outside it (the driver reports them not open).
  static PortHandle Handle(int handle) {
    // The range is checked before the cast, since narrowing could turn a large int into a valid
    // handle. 3 stays 3, while 4 becomes -1.
    return handle >= 0 && handle < 4 ? static_cast<PortHandle>(handle) : PortHandle{-1};
  }
};

}  // namespace

LinkPort& DriverLinkPort() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static DriverPort port;
  return port;
}

}  // namespace zz
