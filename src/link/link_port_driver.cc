#include "link/link_port.h"

namespace zz {

namespace {

// No port driver in this build: every port is absent, so the link reports that it
// cannot open one.
class AbsentDriverPort final : public LinkPort {
 public:
  int Open(std::string_view, uint16_t) override { return -2; }
  int Close(int) override { return -4; }
  int SetLine(int, int32_t, int, char, int) override { return -4; }
  void RestoreLine(int) override {}
  int SetDtr(int, int) override { return -4; }
  int SetRts(int, int) override { return -4; }
  int PutChar(int, uint8_t) override { return -4; }
  int GetChar(int, uint8_t& byte, uint16_t) override {
    byte = 0;
    return -4;
  }
  bool IsOpen(int) override { return false; }
  bool InputEmpty(int) override { return true; }
  bool Overrun(int) override { return false; }
  int UartType(int) override { return -1; }
  uint16_t TickCount() override { return 0; }
  void DelayMilliseconds(uint16_t) override {}
  bool EscapePressed() override { return true; }
  void ReleaseTimeSlice() override {}
};

}  // namespace

LinkPort& DriverLinkPort() {
  static AbsentDriverPort port;
  return port;
}

}  // namespace zz
