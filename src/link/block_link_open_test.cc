/*
 * Drives `LinkOpen` and `LinkClose` against a scripted port that records the rates set, the bytes
 * sent and the restores and closes. The search tests pair the port with a peer that answers at one
 * rate only, so the bytes on the line decide where the search stops. The remaining tests force
 * results of the port's open and line calls and check what is left behind: the result code, the
 * link's handle and settings, and whether the port is still open.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link/block_link.h"
#include "link/testing/block_link_fixture.h"

namespace zz::testing {
namespace {

// A control that answers ENQ with DLE '0' only at its own rate, as on a real line where
// the other rates give garbage or nothing.
class RatePeer : public PeerEnd {
 public:
  explicit RatePeer(int32_t rate) : rate_(rate) {}
  // The port takes the peer in its constructor, so the peer can learn of the port only afterwards.
  // This must run before the first byte is sent, as `OnByteFromPc` uses `port_` unchecked.
  void Attach(ScriptedLinkPort& port) { port_ = &port; }
  void Start(PeerTransport&) override {}
  void OnByteFromPc(uint8_t byte, PeerTransport& transport) override {
    // The last rate set counts as the rate of the line at this moment.
    int32_t baud = port_->BaudRates().empty() ? 0 : port_->BaudRates().back();
    if (byte == 0x05 && baud == rate_) transport.DeliverToPc(kWireReady, 0);
  }
  bool Idle() const override { return true; }

 private:
  int32_t rate_;
  ScriptedLinkPort* port_ = nullptr;
};

struct SearchCase {
  int32_t rate;
  uint16_t blockTimeLimit;
};

// The expected limit is in ticks: 18 from 38400 baud up, 54 from 9600 up and 180 below that.
class LinkRateSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LinkRateSearchTest, FindsTheRateAndShortensTheBlockTimeLimit) {
  RatePeer peer(GetParam().rate);
  ScriptedLinkPort port(peer);
  peer.Attach(port);
  ScopedLinkPort scope(port);
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, GetParam().rate);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, GetParam().blockTimeLimit);
  EXPECT_EQ(port.BaudRates().back(), GetParam().rate);
  EXPECT_TRUE(port.PortOpen());
  EXPECT_TRUE(port.Dtr());
  EXPECT_TRUE(port.Rts());
  // One ENQ per rate tried, in the table's order.
  std::vector<int32_t> tried(std::begin(kRateSearchTable), std::end(kRateSearchTable));
  // The number of rates set tells how far the search got. For 57600, the fourth entry, the list
  // shrinks to 9600, 19200, 38400, 57600, and four ENQ bytes must have gone out.
  tried.resize(port.BaudRates().size());
  EXPECT_EQ(port.BaudRates(), tried);
  EXPECT_EQ(port.SentByPc(), Bytes(tried.size(), 0x05));
}

// 38400 and 9600 are the lowest rates of their limits, 4800 is the first rate in the table below
// them, and 110 makes the search run through the whole table. The rate becomes the test's name, so
// no rate may appear twice.
INSTANTIATE_TEST_SUITE_P(Rates, LinkRateSearchTest,
                         ::testing::Values(SearchCase{57600, 18}, SearchCase{9600, 54},
                                           SearchCase{19200, 54}, SearchCase{38400, 18},
                                           SearchCase{115200, 18}, SearchCase{4800, 180},
                                           SearchCase{110, 180}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

TEST(LinkRateSearchFailureTest, SearchWithoutAnswerLeavesBaudZeroAndThePortClosed) {
  // Rate 0 is not in the search table, so this peer stays silent throughout.
  RatePeer peer(0);
  ScriptedLinkPort port(peer);
  peer.Attach(port);
  ScopedLinkPort scope(port);
  int32_t baud = 0;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkNoAnswer);
  EXPECT_EQ(baud, 0);
  EXPECT_FALSE(port.PortOpen());
  EXPECT_EQ(port.Restores(), 1);
  EXPECT_EQ(port.BaudRates().size(), std::size(kRateSearchTable));
  // The failed search has already given up the handle, so there is nothing left to close.
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
}

class LinkOpenTest : public ScriptedLinkTest {};

// Only a successful search shortens the limit. With a given rate `LinkOpen` returns right after
// setting the line, before any ENQ.
TEST_F(LinkOpenTest, GivenRateKeepsTheLongBlockTimeLimitAndSendsNothing) {
  int32_t baud = 57600;
  ASSERT_EQ(LinkOpen("COM2", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 57600);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 180);
  EXPECT_EQ(port.BaudRates(), (std::vector<int32_t>{57600}));
  EXPECT_TRUE(port.SentByPc().empty());
  EXPECT_TRUE(port.Dtr() && port.Rts());
}

// `LinkOpen` assigns fresh settings before it opens the port, so changes to them must be made
// after opening. The statistics run on across opens.
TEST_F(LinkOpenTest, EveryOpenResetsTheSettingsButNotTheStatistics) {
  BlockLink().settings.blockTimeLimit = 18;
  BlockLink().settings.retryDelay = 1;
  BlockLink().statistics = {3, 4};
  OpenLink();
  EXPECT_EQ(BlockLink().settings.characterTimeout, 18);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 180);
  EXPECT_EQ(BlockLink().settings.acknowledgeTimeout, 54);
  EXPECT_EQ(BlockLink().settings.retryDelay, 1000);
  EXPECT_EQ(LinkGetStatistics().overruns, 3);
  EXPECT_EQ(LinkGetStatistics().blockRetries, 4);
}

TEST_F(LinkOpenTest, IrqSelectsTheVector) {
  struct Case {
    int irq;
    uint16_t vector;
  };
  // IRQ 0 passes vector 0. Up to 7 the vector is the IRQ plus 08h (3 gives 0Bh), from 8 on the IRQ
  // plus 68h (10 gives 72h); 7 and 8 lie on either side of the change.
  for (Case c : {Case{0, 0}, Case{3, 0x0B}, Case{4, 0x0C}, Case{7, 0x0F}, Case{8, 0x70},
                 Case{10, 0x72}, Case{15, 0x77}}) {
    int32_t baud = 9600;
    ASSERT_EQ(LinkOpen("COM1", c.irq, baud, 'N'), kResultOk) << c.irq;
    EXPECT_EQ(port.OpenedVector(), c.vector) << c.irq;
    ASSERT_EQ(LinkClose(), kResultOk);
  }
}

TEST_F(LinkOpenTest, IrqBeyondTheInterruptControllersIsRefused) {
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("COM1", 16, baud, 'N'), kLinkBadSettings);
  EXPECT_EQ(LinkOpen("COM1", -1, baud, 'N'), kLinkBadSettings);
  EXPECT_FALSE(port.PortOpen());
}

TEST_F(LinkOpenTest, PortThatCannotBeOpenedLeavesTheLinkWithoutPort) {
  // A negative result other than -1, which would mean that the port is already open.
  port.SetOpenResult(-2);
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("LPT1", 0, baud, 'N'), kLinkCannotOpen);
  EXPECT_EQ(LinkSendBlock(ToBytes("T_OK")), kLinkNotOpen);
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
}

TEST_F(LinkOpenTest, RefusedLineSettingsCloseThePort) {
  // 9600 fails in the branch for a given rate, 0 at the first step of the search; both must close
  // the port again.
  for (int32_t rate : {int32_t{9600}, int32_t{0}}) {
    port.SetLineResult(-5);
    int32_t baud = rate;
    EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkBadSettings) << rate;
    EXPECT_FALSE(port.PortOpen());
  }
  // With no forced failure the refusal has to come from the port itself, since `LinkOpen` hands on
  // parity and rate unchecked.
  port.SetLineResult(0);
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'M'), kLinkBadSettings) << "parity M";
  baud = 230400;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkBadSettings);
  EXPECT_FALSE(port.PortOpen());
}

// The second open goes on with the handle the link already holds and sets the new rate on it,
// without closing in between.
TEST_F(LinkOpenTest, OpeningAgainKeepsTheLinksOwnPort) {
  OpenLink(9600);
  int32_t baud = 19200;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_TRUE(port.PortOpen());
  EXPECT_EQ(port.BaudRates(), (std::vector<int32_t>{9600, 19200}));
}

TEST_F(LinkOpenTest, PortOpenedByOthersIsNotTakenOver) {
  // -1 reports an open port while the link holds no handle, so `LinkOpen` must give up before it
  // touches the line.
  port.SetOpenResult(-1);
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkCannotOpen);
  EXPECT_TRUE(port.BaudRates().empty());
}

TEST_F(LinkOpenTest, CloseRestoresTheLineThenClosesOnce) {
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
  OpenLink();
  EXPECT_EQ(LinkUartType(), 3);
  EXPECT_TRUE(LinkIsOpen());
  EXPECT_TRUE(LinkInputEmpty());
  EXPECT_EQ(LinkClose(), kResultOk);
  EXPECT_EQ(port.Restores(), 1);
  EXPECT_EQ(port.Closes(), 1);
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
  // The second `LinkClose` stops at the handle check and does not reach the port.
  EXPECT_EQ(port.Closes(), 1);
}

}  // namespace
}  // namespace zz::testing
