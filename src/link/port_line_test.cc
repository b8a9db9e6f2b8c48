/*
 * Drives the line settings and modem outputs of the port driver on a software PC, and checks them
 * from three sides: the register accesses in their order, the values read back, and what the host
 * connection sees. Open builds a PC with chosen power-on registers, opens COM1 and then clears the
 * trace, so accesses made while opening do not count. Handle 0, config.com[0] and Com(1) all mean
 * this same port.
 */
#include <gtest/gtest.h>

#include "link/port_line.h"
#include "link/testing/serial_port_fixture.h"

namespace zz {
namespace {

constexpr uint16_t kCom1 = 0x3F8;

class PortLineTest : public SerialPortTest {
 protected:
  void Open(pc::UartPowerOn powerOn = {}) {
    pc::PcConfig config;
    config.com[0].powerOn = powerOn;
    // The power-on values have to be in the configuration before Make, because opening the port
    // reads what the UART holds.
    Make(std::move(config));
    ASSERT_EQ(Opened("COM1", 0), 0);
    trace_.Clear();
  }
  PortLine Line() {
    PortLine line;
    EXPECT_EQ(PortGetLine(0, line), PortResult::kOk);
    return line;
  }
};

struct BadLine {
  int32_t baud;
  int16_t dataBits;
  char parity;
  int16_t stopBits;
};

TEST_F(PortLineTest, InvalidParametersChangeNothing) {
  Open();
  // Each case breaks a single parameter. Rate 1 fails because its divisor, 115200, does not fit in
  // 16 bits.
  const BadLine cases[] = {
      {115201, 8, 'N', 1}, {-1, 8, 'N', 1}, {1, 8, 'N', 1}, {9600, 9, 'N', 1},
      {9600, 4, 'N', 1},   {9600, 8, 'N', 3}, {9600, 8, 'N', 0}, {9600, 8, 'M', 1},
  };
  for (const BadLine& c : cases) {
    EXPECT_EQ(PortSetLine(0, c.baud, c.dataBits, c.parity, c.stopBits), PortResult::kBadParameter)
        << c.baud << " " << c.dataBits << c.parity << c.stopBits;
  }
  // An empty trace shows that the parameters were refused before any register was read or written.
  EXPECT_TRUE(trace_.All().empty());
  EXPECT_EQ(PortSetLine(1, 9600, 8, 'N', 1), PortResult::kNotOpen);
}

struct DivisorCase {
  int32_t baud;
  uint16_t divisor;
};

TEST_F(PortLineTest, BaudRatesProgramTheTruncatedDivisor) {
  Open();
  const DivisorCase cases[] = {
      {110, 115200 / 110}, {150, 768}, {300, 384},   {600, 192},   {1200, 96},
      {2400, 48},          {4800, 24}, {9600, 12},   {19200, 6},   {38400, 3},
      {57600, 2},          {115200, 1}, {0, 0},      {16457, 7},
  };
  for (const DivisorCase& c : cases) {
    // Line() in the previous pass also accessed the registers, so each pass starts with an empty
    // trace.
    trace_.Clear();
    ASSERT_EQ(PortSetLine(0, c.baud, 8, 'N', 1), PortResult::kOk);
    // The order is part of the check: latch open with 8N1 (80h + 03h), low byte, high byte, latch
    // closed. Rate 110 has divisor 1047, or 417h, so 17h goes out before 04h.
    const std::vector<pc::IoAccess> expected = {
        W(kCom1 + 3, 0x83), W(kCom1 + 0, c.divisor & 0xFF), W(kCom1 + 1, c.divisor >> 8),
        W(kCom1 + 3, 0x03)};
    EXPECT_EQ(Issued(kCom1), expected) << c.baud;
    EXPECT_EQ(Line().baud, c.divisor ? 115200 / c.divisor : 0);
  }
}

struct FrameCase {
  int16_t dataBits;
  char parity;
  int16_t stopBits;
  uint8_t lcr;
  char parityRead;
};

TEST_F(PortLineTest, FrameSettingsMapToLcrAndBack) {
  Open();
  // Lower-case parity is accepted and reads back in upper case. 6O1 is 01h + 08h = 09h, and 8E1 is
  // 03h + 18h = 1Bh.
  const FrameCase cases[] = {
      {5, 'N', 1, 0x00, 'N'}, {6, 'o', 1, 0x09, 'O'}, {7, 'e', 2, 0x1E, 'E'},
      {8, 'E', 1, 0x1B, 'E'}, {8, 'O', 2, 0x0F, 'O'},
  };
  for (const FrameCase& c : cases) {
    trace_.Clear();
    ASSERT_EQ(PortSetLine(0, 9600, c.dataBits, c.parity, c.stopBits), PortResult::kOk);
    // Checked before Line(), which adds its own accesses. The last one here is the LCR write that
    // closes the latch, so it holds the plain frame.
    EXPECT_EQ(trace_.All().back(), W(kCom1 + 3, c.lcr));
    const PortLine line = Line();
    EXPECT_EQ(line.dataBits, c.dataBits);
    EXPECT_EQ(line.parity, c.parityRead);
    EXPECT_EQ(line.stopBits, c.stopBits);
    EXPECT_EQ(line.baud, 9600);
  }
  ASSERT_EQ(Com(1).Lines().back().parity, 'O') << "the host connection follows";
  pc::IoWrite8(kCom1 + 3, 0x13);  // the even bit without parity enabled reads as N
  EXPECT_EQ(Line().parity, 'N');
}

TEST_F(PortLineTest, EveryLineChangeEmptiesTheReceiveBuffer) {
  Open();
  Com(1).Deliver({1, 2, 3});
  // Shows that the bytes did arrive; without this, an empty buffer after the change would prove
  // nothing.
  EXPECT_FALSE(PortInputEmpty(0));
  EXPECT_EQ(PortSetLine(0, 9600, 8, 'N', 1), PortResult::kOk);
  EXPECT_TRUE(PortInputEmpty(0));
}

struct PowerOnCase {
  uint16_t divisor;
  uint8_t lcr;
  int32_t baud;
  int16_t dataBits;
  char parity;
};

TEST_F(SerialPortTest, StoredSettingsAreKeptUnlessUnusable) {
  // Opening keeps a usable setting and otherwise replaces it whole: with 6 data bits, even the
  // valid rate of divisor 12, 9600, becomes 2400. In the first case 1Ah is 02h for 7 bits plus 18h
  // for even parity, and 115200 / 96 = 1200.
  const PowerOnCase cases[] = {
      {96, 0x1A, 1200, 7, 'E'},  // 1200 7E1 stays
      {0, 0x03, 2400, 8, 'N'},   // no divisor
      {12, 0x01, 2400, 8, 'N'},  // 6 data bits
      {12, 0x00, 2400, 8, 'N'},  // 5 data bits
      {3, 0x07, 38400, 8, 'N'},  // 8N2 kept
  };
  for (const PowerOnCase& c : cases) {
    pc::PcConfig config;
    config.com[0].powerOn.divisor = c.divisor;
    config.com[0].powerOn.lcr = c.lcr;
    Make(std::move(config));
    ASSERT_EQ(Opened("COM1", 0), 0);
    PortLine line;
    ASSERT_EQ(PortGetLine(0, line), PortResult::kOk);
    EXPECT_EQ(line.baud, c.baud) << c.divisor << "/" << int(c.lcr);
    EXPECT_EQ(line.dataBits, c.dataBits);
    EXPECT_EQ(line.parity, c.parity);
  }
}

TEST_F(PortLineTest, DtrAndRtsSwitchQueryAndReachTheLine) {
  Open();
  EXPECT_EQ(PortSetDtr(0, ModemSwitch::kQuery), ModemState::kOn);
  EXPECT_EQ(PortSetRts(0, ModemSwitch::kQuery), ModemState::kOn);
  EXPECT_EQ(PortSetDtr(0, ModemSwitch::kOff), ModemState::kOff);
  EXPECT_EQ(PortSetDtr(0, ModemSwitch::kQuery), ModemState::kOff);
  // The pair is DTR, then RTS. Switching one output must leave the other as it was.
  EXPECT_EQ(Com(1).ModemLines(), std::make_pair(false, true));
  EXPECT_EQ(PortSetRts(0, ModemSwitch::kOff), ModemState::kOff);
  EXPECT_EQ(PortSetDtr(0, ModemSwitch::kOn), ModemState::kOn);
  EXPECT_EQ(Com(1).ModemLines(), std::make_pair(true, false));
  EXPECT_EQ(pc::IoRead8(kCom1 + 4) & 0x08, 0x08) << "OUT2 untouched";
  trace_.Clear();
  // The cast makes a value outside the enumeration, which must be refused without touching MCR.
  EXPECT_EQ(PortSetRts(0, static_cast<ModemSwitch>(3)), ModemState::kBadParameter);
  EXPECT_EQ(PortSetDtr(1, ModemSwitch::kOn), ModemState::kNotOpen);
  EXPECT_TRUE(trace_.All().empty());
}

TEST_F(PortLineTest, RestoreLineSetsWhatOpenFound) {
  pc::UartPowerOn powerOn;
  powerOn.divisor = 96;
  powerOn.lcr = 0x1A;
  // RTS on and DTR off: the two differ, so restoring them swapped or both alike would show.
  powerOn.mcr = 0x02;
  Open(powerOn);
  // Changes rate, data bits and parity away from the stored 1200 7E1, so the values read below can
  // only come from the restore.
  ASSERT_EQ(PortSetLine(0, 57600, 8, 'N', 1), PortResult::kOk);
  PortRestoreLine(0);
  const PortLine line = Line();
  EXPECT_EQ(line.baud, 1200);
  EXPECT_EQ(line.dataBits, 7);
  EXPECT_EQ(line.parity, 'E');
  EXPECT_EQ(PortSetDtr(0, ModemSwitch::kQuery), ModemState::kOff);
  EXPECT_EQ(PortSetRts(0, ModemSwitch::kQuery), ModemState::kOn);
  EXPECT_EQ(Com(1).ModemLines(), std::make_pair(false, true));
  EXPECT_EQ(Com(1).Lines().back().baud, 1200u);
}

}  // namespace
}  // namespace zz
