// The rate search on the port driver and the software PC, against a control on the
// in-process wire that answers at one rate only.
#include <gtest/gtest.h>

#include "base/testing/fresh_run_state.h"
#include "link/block_link.h"
#include "link/testing/scripted_peer.h"
#include "link/serial_port.h"
#include "link/testing/wire_scripted_control.h"

namespace zz::testing {
namespace {

// Answers ENQ with DLE '0' only at its own rate.
class RateControl : public PeerEnd {
 public:
  RateControl(uint32_t rate) : rate_(rate) {}
  void Attach(hostport::WirePeer& wire) { wire_ = &wire; }
  void Start(PeerTransport&) override {}
  void OnByteFromPc(uint8_t byte, PeerTransport& transport) override {
    if (byte == 0x05 && wire_->Line().baud == rate_) transport.DeliverToPc(kWireReady, 0);
  }
  bool Idle() const override { return true; }

 private:
  uint32_t rate_;
  hostport::WirePeer* wire_ = nullptr;
};

class LinkRateSearchOnWireTest : public ::testing::Test, private FreshRunState {};

TEST_F(LinkRateSearchOnWireTest, FindsAControlThatOnlyAnswersAt57600) {
  RateControl rateControl(57600);
  WireScriptedControl control(rateControl);
  rateControl.Attach(control.Wire());
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 57600);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 18);
  EXPECT_EQ(control.Wire().Line().baud, 57600u);
  EXPECT_TRUE(control.Wire().Dtr() && control.Wire().Rts());
  EXPECT_EQ(LinkClose(), kResultOk);
}

TEST_F(LinkRateSearchOnWireTest, SearchWithoutAnswerLeavesBaudZeroAndThePortClosed) {
  RateControl rateControl(0);
  WireScriptedControl control(rateControl);
  rateControl.Attach(control.Wire());
  int32_t baud = 0;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkNoAnswer);
  EXPECT_EQ(baud, 0);
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
}

}  // namespace
}  // namespace zz::testing
