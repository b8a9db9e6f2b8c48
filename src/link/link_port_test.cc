// The block link running on the real port driver and software PC, against a control
// played by the idle hook: it answers what the PC sent whenever the PC waits.
#include <gtest/gtest.h>

#include "link/block_link.h"
#include "link/testing/serial_port_fixture.h"

namespace zz {
namespace {

class DriverLinkTest : public SerialPortTest {
 protected:
  // The control answers ENQ with DLE '0' at `baud` only, and a block with DLE '1'.
  void PlayControl(uint32_t baud) {
    clock_.SetIdleHook([this, baud](pc::DrivableClock& clock, int64_t deadline) {
      pc::testing::RecordingHostConnection* com = connections_.Com(1);
      std::vector<uint8_t> sent = com ? com->TakeSent() : std::vector<uint8_t>{};
      wire_.insert(wire_.end(), sent.begin(), sent.end());
      const size_t n = sent.size();
      if (n >= 1 && sent[n - 1] == 0x05 && com->Lines().back().baud == baud) {
        com->Deliver({0x10, '0'});
      } else if (n >= 3 && sent[n - 3] == 0x10 && sent[n - 2] == 0x03) {
        com->Deliver({0x10, '1'});
      } else {
        clock.AdvanceTo(deadline);
      }
    });
  }

  std::vector<uint8_t> wire_;
};

TEST_F(DriverLinkTest, RateSearchSendAndCloseOverTheDriver) {
  Make();
  PlayControl(19200);
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 54);
  EXPECT_EQ(LinkUartType(), UartType::k16550);

  wire_.clear();
  const uint8_t text[] = {'T', '_', 'O', 'K'};
  ASSERT_EQ(LinkSendBlock(text), kResultOk);
  std::vector<uint8_t> rest = Com(1).TakeSent();
  wire_.insert(wire_.end(), rest.begin(), rest.end());
  EXPECT_EQ(wire_, (std::vector<uint8_t>{0x05, 0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03,
                                         0x0C, 0x04}));

  EXPECT_EQ(LinkClose(), kResultOk);
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(Com(1).Lines().back().baud, 9600u) << "the line as it was found";
  EXPECT_EQ(pc::IoRead8(0x21), 0xB8);
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
}

TEST_F(DriverLinkTest, SilentControlEndsTheSearchWithThePortClosed) {
  Make();
  PlayControl(0);
  int32_t baud = 0;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkNoAnswer);
  EXPECT_EQ(baud, 0);
  EXPECT_FALSE(PortIsOpen(0));
}

TEST_F(DriverLinkTest, PortInUseCannotBeOpened) {
  Make();
  connections_.Refuse(1, "/dev/ttyS0: in use");
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkCannotOpen);
  EXPECT_FALSE(LinkIsOpen());
}

}  // namespace
}  // namespace zz
