/*
 * Drives opening, closing, sending and receiving against scripted far ends and checks the result
 * codes, the bytes on the line, the elapsed ticks and the statistics. A typical test queues the
 * far end's script on `peer` first, `Expect` for bytes due from the PC and `Send` for the answers,
 * then opens the link, makes the call and checks that the script ran to its end. Most send and
 * receive tests run twice, on a scripted port and on the in-process wire, so their expectations
 * must hold on both. Tests that look at the port's own records or raise overruns use the scripted
 * port.
 */
#include "link/block_link.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "base/testing/fresh_run_state.h"
#include "link/serial_port.h"
#include "link/testing/block_link_fixture.h"
#include "link/testing/link_line_fixture.h"
#include "link/testing/scripted_peer.h"
#include "link/testing/wire_scripted_control.h"

namespace zz::testing {

namespace {

// A control that answers ENQ with DLE '0' only at its own rate, as on a real line where
// the other rates give garbage or nothing.
class RatePeer : public PeerEnd {
 public:
  explicit RatePeer(int32_t rate) : rate_(rate) {}
  // Must be called before LinkOpen, because OnByteFromPc reads the rate through this pointer. The
  // port is built from the peer, so the peer's constructor cannot take it.
  void Attach(ScriptedLinkPort& port) { port_ = &port; }
  void Start(PeerTransport&) override {}
  void OnByteFromPc(uint8_t byte, PeerTransport& transport) override {
    // The last rate set on the port is the one the line runs at now; 0 stands for none set yet.
    int32_t baud = port_->BaudRates().empty() ? 0 : port_->BaudRates().back();
    if (byte == 0x05 && baud == rate_) transport.DeliverToPc(kWireReady, 0);
  }
  bool Idle() const override { return true; }

 private:
  int32_t rate_;
  ScriptedLinkPort* port_ = nullptr;
};

// A rate and the block time limit its discovery must leave: 18 ticks from 38400 up, 54 from 9600
// up, 180 below that.
struct SearchCase {
  int32_t rate;
  uint16_t blockTimeLimit;
};

class LinkRateSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LinkRateSearchTest, FindsTheRateAndShortensTheBlockTimeLimit) {
  RatePeer peer(GetParam().rate);
  ScriptedLinkPort port(peer);
  peer.Attach(port);
  // The link finds its port through the slot, so this must stand before LinkOpen. Declared after
  // the port, it is destroyed first and the slot does not keep a dead port.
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
  // The search stops at the first rate that answers, so the rates set must be the head of the
  // table. For 57600 that is 9600, 19200, 38400 and 57600, hence four ENQs.
  tried.resize(port.BaudRates().size());
  EXPECT_EQ(port.BaudRates(), tried);
  EXPECT_EQ(port.SentByPc(), Bytes(tried.size(), 0x05));
}

// 9600 answers the first probe and 110 the last one, so both ends of the table are covered, as are
// the limits at 9600 and 38400, where the block time limit changes.
INSTANTIATE_TEST_SUITE_P(Rates, LinkRateSearchTest,
                         ::testing::Values(SearchCase{57600, 18}, SearchCase{9600, 54},
                                           SearchCase{19200, 54}, SearchCase{38400, 18},
                                           SearchCase{115200, 18}, SearchCase{4800, 180},
                                           SearchCase{110, 180}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

TEST(LinkRateSearchFailureTest, SearchWithoutAnswerLeavesBaudZeroAndThePortClosed) {
  // Rate 0 is not in the table, and LinkOpen sets a rate before it sends an ENQ, so this peer
  // stays silent through the whole search.
  RatePeer peer(0);
  ScriptedLinkPort port(peer);
  peer.Attach(port);
  ScopedLinkPort scope(port);
  int32_t baud = 0;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkNoAnswer);
  EXPECT_EQ(baud, 0);
  EXPECT_FALSE(port.PortOpen());
  // The line is restored once, after the last rate, and not between the probes.
  EXPECT_EQ(port.Restores(), 1);
  EXPECT_EQ(port.BaudRates().size(), std::size(kRateSearchTable));
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
}

class LinkOpenTest : public ScriptedLinkTest {};

// Only the search shortens the limit. A given rate returns right after SetLine without a probe, so
// 57600 keeps 180 ticks here although the search would leave 18.
TEST_F(LinkOpenTest, GivenRateKeepsTheLongBlockTimeLimitAndSendsNothing) {
  int32_t baud = 57600;
  ASSERT_EQ(LinkOpen("COM2", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 57600);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 180);
  EXPECT_EQ(port.BaudRates(), (std::vector<int32_t>{57600}));
  EXPECT_TRUE(port.SentByPc().empty());
  EXPECT_TRUE(port.Dtr() && port.Rts());
}

// LinkOpen assigns fresh settings but leaves the counters alone, so they run on over several opens
// until LinkClearStatistics. The odd values set first make the reset visible.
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

// IRQs 1 to 7 get 08h added and 8 to 15 get 68h, so 3 gives 0Bh and 10 gives 72h. IRQ 0 passes
// vector 0, which leaves the choice to the port.
TEST_F(LinkOpenTest, IrqSelectsTheVector) {
  struct Case {
    int irq;
    uint16_t vector;
  };
  for (Case c : {Case{0, 0}, Case{3, 0x0B}, Case{4, 0x0C}, Case{7, 0x0F}, Case{8, 0x70},
                 Case{10, 0x72}, Case{15, 0x77}}) {
    int32_t baud = 9600;
    ASSERT_EQ(LinkOpen("COM1", c.irq, baud, 'N'), kResultOk) << c.irq;
    EXPECT_EQ(port.OpenedVector(), c.vector) << c.irq;
    // Closing between the cases makes the next one a fresh open instead of a second open of the
    // link's own port.
    ASSERT_EQ(LinkClose(), kResultOk);
  }
}

// The range is checked before the port is touched, so a refused IRQ leaves nothing to close.
TEST_F(LinkOpenTest, IrqBeyondTheInterruptControllersIsRefused) {
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("COM1", 16, baud, 'N'), kLinkBadSettings);
  EXPECT_EQ(LinkOpen("COM1", -1, baud, 'N'), kLinkBadSettings);
  EXPECT_FALSE(port.PortOpen());
}

// A failed open sets the handle to kNoLinkHandle, which is why the send and the close after it
// both report a link that is not open.
TEST_F(LinkOpenTest, PortThatCannotBeOpenedLeavesTheLinkWithoutPort) {
  port.SetOpenResult(PortResult::kNotUsable);
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("LPT1", 0, baud, 'N'), kLinkCannotOpen);
  EXPECT_EQ(LinkSendBlock(ToBytes("T_OK")), kLinkNotOpen);
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
}

// The port stays open, but its line takes no bytes: the host connection failed, or the
// far end went away. The retries then met a control that does not answer, and must not
// report a port that was never opened.
class DeadLinePort : public ScriptedLinkPort {
 public:
  using ScriptedLinkPort::ScriptedLinkPort;
  // A dead line must still tell an open handle from a closed one, since the two lead to different
  // results: no answer while the port is open, not open after LinkClose.
  PortResult PutChar(int handle, uint8_t byte) override {
    if (dead) return IsOpen(handle) ? PortResult::kTransmitterStuck : PortResult::kNotOpen;
    return ScriptedLinkPort::PutChar(handle, byte);
  }
  bool dead = false;
};

TEST(LinkDeadLineTest, BytesThatCannotLeaveAnOpenPortAreNoAnswer) {
  FreshRunState fresh;
  ScriptedPeer peer;
  // The ENQ is there for the receive below, so that it gets as far as its answer. The expected DLE
  // '0' cannot reach the peer through the dead port, so the script is not checked for its end.
  peer.Send(kWireEnq).Expect(kWireReady);
  DeadLinePort port(peer);
  ScopedLinkPort scope(port);
  int32_t baud = 9600;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  port.dead = true;
  EXPECT_EQ(LinkSendBlock(ToBytes("T_OK")), kLinkNoAnswer);
  std::array<uint8_t, 16> buffer{};
  size_t length = 0;
  EXPECT_EQ(LinkReceiveBlock(buffer, length), kLinkNoAnswer);  // its DLE '0' cannot go
  ASSERT_EQ(LinkClose(), kResultOk);
  EXPECT_EQ(LinkSendBlock(ToBytes("T_OK")), kLinkNotOpen);
}

// The loop covers both ways through LinkOpen, a given rate and the search (0). Both must close the
// port again when SetLine refuses.
TEST_F(LinkOpenTest, RefusedLineSettingsCloseThePort) {
  for (int32_t rate : {int32_t{9600}, int32_t{0}}) {
    port.SetLineResult(PortResult::kBadParameter);
    int32_t baud = rate;
    EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkBadSettings) << rate;
    EXPECT_FALSE(port.PortOpen());
  }
  // With the forced result lifted, the port judges the values itself and refuses parity 'M' and
  // 230400.
  port.SetLineResult(PortResult::kOk);
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'M'), kLinkBadSettings) << "parity M";
  baud = 230400;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkBadSettings);
  EXPECT_FALSE(port.PortOpen());
}

// The port reports that it is already open, but the link holds its handle, so LinkOpen goes on
// with it and just sets the new rate. Both rates in the list show that the line was set twice.
TEST_F(LinkOpenTest, OpeningAgainKeepsTheLinksOwnPort) {
  OpenLink(9600);
  int32_t baud = 19200;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_TRUE(port.PortOpen());
  EXPECT_EQ(port.BaudRates(), (std::vector<int32_t>{9600, 19200}));
}

// The same port answer as in a repeated open, but here the link holds no handle, so the port
// belongs to someone else. The empty rate list shows that its line was left alone.
TEST_F(LinkOpenTest, PortOpenedByOthersIsNotTakenOver) {
  port.SetOpenResult(PortResult::kAlreadyOpen);
  int32_t baud = 9600;
  EXPECT_EQ(LinkOpen("COM1", 0, baud, 'N'), kLinkCannotOpen);
  EXPECT_TRUE(port.BaudRates().empty());
}

// Closing is refused before the first open and again after the first close. The counts stay at 1,
// so the refused call does not reach the port.
TEST_F(LinkOpenTest, CloseRestoresTheLineThenClosesOnce) {
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
  OpenLink();
  EXPECT_EQ(LinkUartType(), UartType::k16550);
  EXPECT_TRUE(LinkIsOpen());
  EXPECT_TRUE(LinkInputEmpty());
  EXPECT_EQ(LinkClose(), kResultOk);
  EXPECT_EQ(port.Restores(), 1);
  EXPECT_EQ(port.Closes(), 1);
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
  EXPECT_EQ(port.Closes(), 1);
}

}  // namespace

// The rate search on the port driver and the software PC, against a control on the
// in-process wire that answers at one rate only.
namespace {

// Answers ENQ with DLE '0' only at its own rate.
class RateControl : public PeerEnd {
 public:
  RateControl(uint32_t rate) : rate_(rate) {}
  // The wire belongs to the WireScriptedControl, which is built from this object, so it can be
  // handed over only afterwards, and it must be there before LinkOpen sends its first ENQ.
  void Attach(hostport::WirePeer& wire) { wire_ = &wire; }
  void Start(PeerTransport&) override {}
  void OnByteFromPc(uint8_t byte, PeerTransport& transport) override {
    // Compares with the rate the wire itself reports, so the setting must have passed through the
    // port driver, not just been recorded by a test port.
    if (byte == 0x05 && wire_->Line().baud == rate_) transport.DeliverToPc(kWireReady, 0);
  }
  bool Idle() const override { return true; }

 private:
  uint32_t rate_;
  hostport::WirePeer* wire_ = nullptr;
};

// No ScopedLinkPort is installed here, so the link runs on the slot's default, the port driver.
class LinkRateSearchOnWireTest : public ::testing::Test, private FreshRunState {};

TEST_F(LinkRateSearchOnWireTest, FindsAControlThatOnlyAnswersAt57600) {
  RateControl rateControl(57600);
  WireScriptedControl control(rateControl);
  rateControl.Attach(control.Wire());
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 57600);
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 18);
  // The rate is read at the wire's end as well, since `baud` alone would show just what the search
  // believes.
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
  // Asks the port driver instead of the link, whose handle is already reset and would hide a port
  // left open.
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(LinkClose(), kLinkNotOpen);
}

}  // namespace

namespace {

class LinkSendTest : public LinkLineTest {};
ZZ_ON_BOTH_LINES(LinkSendTest);

const Bytes kTOk = ToBytes("T_OK");

// The bytes are written out here instead of taken from sim::EncodeBlock, so an error shared by
// encoder and link would still show. The check byte is 03 ^ 54 ^ 5F ^ 4F ^ 4B = 0Ch.
TEST_P(LinkSendTest, SendsTOkExactlyAsFramedOnTheWire) {
  peer.Expect({0x05}).Send({0x10, 0x30})
      .Expect({0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C})
      .Send({0x10, 0x31}).Expect({0x04});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(SentByPc(), (Bytes{0x05, 0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03,
                                    0x0C, 0x04}));
}

// `text` is what the caller passes; `wire` is the frame from DLE STX up to and including the check
// byte, without the handshake around it.
struct FrameCase {
  const char* name;
  Bytes text;
  Bytes wire;
};

// The check starts from the 03h of ETX and takes in the text bytes by XOR, while DLE and STX do
// not count. Empty text therefore leaves 03h, and a text of 13h gives 03 ^ 13 = 10h.
const FrameCase kFrameCases[] = {
    // 10h in the text goes out twice and counts once in the check (03 ^ 10 ^ 41).
    {"DleDoubled", {0x10, 0x41}, {0x10, 0x02, 0x10, 0x10, 0x41, 0x10, 0x03, 0x52}},
    // A check byte of 10h goes out once, unescaped.
    {"CheckByteDleNotDoubled", {0x13}, {0x10, 0x02, 0x13, 0x10, 0x03, 0x10}},
    {"EmptyText", {}, {0x10, 0x02, 0x10, 0x03, 0x03}},
    // Control bytes and XON/XOFF are plain data inside the text.
    {"ControlBytesAsData",
     {0x02, 0x03, 0x05, 0x11, 0x13},
     {0x10, 0x02, 0x02, 0x03, 0x05, 0x11, 0x13, 0x10, 0x03, 0x03 ^ 0x02 ^ 0x03 ^ 0x05 ^ 0x11 ^ 0x13}},
};

TEST_P(LinkSendTest, FramesTextsOnTheWire) {
  // The script for the whole table is queued before the link opens. The sends below must follow
  // the same order, and each block brings its own ENQ.
  for (const FrameCase& c : kFrameCases) {
    peer.Expect(kWireEnq).Send(kWireReady).Expect(c.wire).Send(kWireBlockOk).Expect(kWireEot);
  }
  OpenLink();
  for (const FrameCase& c : kFrameCases) EXPECT_EQ(LinkSendBlock(c.text), kResultOk) << c.name;
  ExpectScriptDone();
}

// An EOT here would break off the control's own request. The send stops after its one ENQ, and the
// caller goes on with LinkReceiveAfterEnq, which does not wait for another.
TEST_P(LinkSendTest, EnqAnsweredWithEnqIsACollisionWithoutEot) {
  peer.Expect(kWireEnq).Send(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkCollision);
  ExpectScriptDone();
  EXPECT_EQ(SentByPc(), kWireEnq);
  EXPECT_TRUE(LinkInputEmpty()) << "the control's ENQ is consumed";
}

// Both answers belong after a block, and none has been sent yet. The send ends at the first such
// answer instead of using its remaining tries, so each script line serves one LinkSendBlock.
TEST_P(LinkSendTest, AcknowledgementInAnswerToEnqIsAWrongControlAfterEot) {
  peer.Expect(kWireEnq).Send(kWireBlockOk).Expect(kWireEot);
  peer.Expect(kWireEnq).Send(kWireNak).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkBadControl) << "DLE '1'";
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkBadControl) << "NAK";
  ExpectScriptDone();
}

TEST_P(LinkSendTest, SilenceToThreeEnqsIsNoAnswerWithoutRetryDelays) {
  peer.Expect(kWireEnq).Expect(kWireEnq).Expect(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAnswer);
  ExpectScriptDone();
  // The time-out itself was the pause between tries, so the whole send takes 54 ticks.
  EXPECT_EQ(Ticks(), 3u * 18u) << "three character time-outs, no retry delay";
}

TEST_P(LinkSendTest, GarbageToEnqWaitsTheRetryDelayExceptAfterTheThirdTry) {
  peer.Expect(kWireEnq).Send({'x'}).Expect(kWireEnq).Send({'y'}).Expect(kWireEnq).Send({'z'});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAnswer);
  ExpectScriptDone();
  // Garbage is there at once, so just the delays take time. The third wrong answer ends the send
  // without a further delay, which makes 2 x 1000 ms and not 3.
  EXPECT_EQ(Ticks(), TicksOfMilliseconds(2000)) << "two retry delays";
}

TEST_P(LinkSendTest, ReadyAfterOneGarbageAnswerSendsTheBlock) {
  peer.Expect(kWireEnq).Send({'x'}).AcceptBlock(kTOk);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

// The ENQ handshake is done once; a NAK repeats the frame alone. After the third NAK the send
// returns without an EOT.
TEST_P(LinkSendTest, ThreeNaksEndAfterThreeFullTransmissions) {
  peer.Expect(kWireEnq).Send(kWireReady);
  for (int i = 0; i < 3; ++i) peer.Expect(sim::EncodeBlock(kTOk)).Send(kWireNak);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkThreeNaks);
  ExpectScriptDone();
}

TEST_P(LinkSendTest, NakThenAcknowledgementSucceeds) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(sim::EncodeBlock(kTOk)).Send(kWireNak)
      .Expect(sim::EncodeBlock(kTOk)).Send(kWireBlockOk).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

// After 54 silent ticks the sender asks with ENQ for the acknowledgement to be repeated. The block
// is not sent again, because the control may already have taken it.
TEST_P(LinkSendTest, MissingAcknowledgementIsAskedForWithEnq) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(sim::EncodeBlock(kTOk)).Expect(kWireEnq)
      .Send(kWireBlockOk).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

// Three waits need just two ENQs, since the last wait ends the send. That makes 3 x 54 = 162
// ticks.
TEST_P(LinkSendTest, SilenceAfterTheBlockIsTimeoutAfterThreeWaits) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(sim::EncodeBlock(kTOk)).Expect(kWireEnq)
      .Expect(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkTimeout);
  ExpectScriptDone();
  EXPECT_EQ(Ticks(), 3u * 54u) << "three acknowledgement waits, no retry delay";
}

// The same course as with silence, but the last answer decides the result: garbage gives
// kLinkNoAcknowledge, nothing gives kLinkTimeout.
TEST_P(LinkSendTest, GarbageAfterTheBlockThreeTimesIsNoAcknowledgement) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(sim::EncodeBlock(kTOk)).Send({'a'})
      .Expect(kWireEnq).Send({'b'}).Expect(kWireEnq).Send({'c'});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAcknowledge);
  ExpectScriptDone();
  EXPECT_EQ(Ticks(), TicksOfMilliseconds(2000)) << "two retry delays";
}

TEST_P(LinkSendTest, SendOnAClosedLinkIsNotOpen) {
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNotOpen);
  EXPECT_TRUE(SentByPc().empty());
}

}  // namespace

namespace {

// The buffer a test receives into; the length is preset to show that failures leave it.
struct ReceiveBuffer {
  ResultCode Receive(size_t capacity = 1024) {
    // The fill lets bytes the link did not write stand out from received text.
    buffer.assign(capacity, 0xEE);
    return LinkReceiveBlock(buffer, length);
  }
  ResultCode ReceiveAfterEnq() {
    buffer.assign(1024, 0);
    return LinkReceiveAfterEnq(buffer, length);
  }
  // Valid only after a successful receive. Until then `length` is still 12345, far past the end of
  // the buffer.
  Bytes Received() const { return Bytes(buffer.begin(), buffer.begin() + length); }

  std::vector<uint8_t> buffer;
  size_t length = 12345;
};

class LinkReceiveTest : public LinkLineTest, public ReceiveBuffer {};
ZZ_ON_BOTH_LINES(LinkReceiveTest);

// Overruns can be raised on the scripted port only.
class LinkReceiveOverrunTest : public ScriptedLinkTest, public ReceiveBuffer {};

// Both directions are spelled out in bytes: ENQ draws DLE '0', the good frame draws DLE '1', and
// the EOT ends the exchange.
TEST_P(LinkReceiveTest, ReceivesTOkWithTheExactHandshake) {
  peer.Send({0x05}).Expect({0x10, 0x30})
      .Send({0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C})
      .Expect({0x10, 0x31}).Send({0x04});
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().blockRetries, 0);
}

TEST_P(LinkReceiveTest, DoubledDleArrivesOnceAndEveryByteValueSurvives) {
  Bytes text;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int value = 0; value < 256; ++value) text.push_back(static_cast<uint8_t>(value));
  peer.SendBlock(text);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  EXPECT_EQ(Received(), text);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, EmptyTextIsAGoodBlock) {
  peer.SendBlock({});
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  // Zero must have been written by the receive, since the length was preset to 12345.
  EXPECT_EQ(length, 0u);
}

// One byte more than fits. The frame is sound, so it gets DLE '1' and the control does not repeat
// a block that would be too long again; the caller learns of it from the result.
TEST_P(LinkReceiveTest, TextLongerThanTheBufferIsAcknowledgedThenTooLarge) {
  Bytes text(1025);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i * 7);
  peer.SendBlock(text);
  OpenLink();
  EXPECT_EQ(Receive(1024), kLinkBlockTooLarge);
  ExpectScriptDone();  // DLE '1' was sent
  EXPECT_EQ(length, 12345u) << "no partial length";
  // Compares the 1024 bytes of the buffer with the start of the text; byte 1025 was dropped.
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), text.begin()));
}

// A good check is not enough: without a byte after DLE '1' the receive fails and leaves the length
// alone, although the control has had its acknowledgement.
TEST_P(LinkReceiveTest, GoodBlockFollowedBySilenceIsNoTelegram) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(sim::EncodeBlock(kTOk)).Expect(kWireBlockOk);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkNoTelegram);
  EXPECT_EQ(length, 12345u);
}

TEST_P(LinkReceiveTest, GoodBlockFollowedByOneEnqAndSilenceIsDone) {
  // The first byte after DLE '1' is only tested for EOT; the two further reads time out.
  peer.Send(kWireEnq).Expect(kWireReady).Send(sim::EncodeBlock(kTOk)).Expect(kWireBlockOk)
      .Send(kWireEnq);
  OpenLink();
  EXPECT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
  // DLE '1' went out once, so this single ENQ was not answered.
  EXPECT_EQ(SentByPc(), Concat({kWireReady, kWireBlockOk}));
}

// The '?' takes the place of the byte that is tested for EOT alone. The ENQ after it is then
// recognised as a request and gets DLE '1' again.
TEST_P(LinkReceiveTest, RepeatedEnqInsteadOfEotGetsTheAcknowledgementAgain) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(sim::EncodeBlock(kTOk)).Expect(kWireBlockOk)
      .Send({'?'}).Send(kWireEnq).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  EXPECT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
}

// Two bytes are needed: the '?' is passed over as not being EOT, and the '!' is then neither ENQ
// nor EOT.
TEST_P(LinkReceiveTest, WrongByteWhereEotIsDueIsAWrongControl) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(sim::EncodeBlock(kTOk)).Expect(kWireBlockOk)
      .Send({'?', '!'});
  OpenLink();
  EXPECT_EQ(Receive(), kLinkBadControl);
}

TEST_P(LinkReceiveTest, WrongCheckByteIsNakedCountedAndTheRepetitionTaken) {
  Bytes bad = sim::EncodeBlock(kTOk);
  // Turns the check byte 0Ch into 0Dh and leaves the text sound.
  bad.back() ^= 0x01;
  peer.Send(kWireEnq).Expect(kWireReady).Send(bad).Expect(kWireNak).Send(sim::EncodeBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().blockRetries, 1);
  EXPECT_EQ(LinkGetStatistics().overruns, 0);
}

TEST_P(LinkReceiveTest, ThirdBadBlockIsAWrongCheck) {
  Bytes bad = sim::EncodeBlock(kTOk);
  // Index 3 is the '_' after DLE, STX and 'T'. With 'X' in its place the check works out as 0Bh
  // against the 0Ch sent.
  bad[3] = 'X';  // damaged text, check byte as sent
  peer.Send(kWireEnq).Expect(kWireReady);
  for (int i = 0; i < 3; ++i) peer.Send(bad).Expect(kWireNak);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkBadCheck);
  ExpectScriptDone();
  // The last bad block counts too, although no repetition is taken after it.
  EXPECT_EQ(LinkGetStatistics().blockRetries, 3);
}

// The frame arrives whole and its check fits, yet the overrun alone must get it a NAK. It raises
// both counters, and LinkClearStatistics resets both.
TEST_F(LinkReceiveOverrunTest, OverrunMakesAGoodBlockBadAndIsCounted) {
  peer.Send(kWireEnq).Expect(kWireReady).Overrun().Send(sim::EncodeBlock(kTOk)).Expect(kWireNak)
      .Send(sim::EncodeBlock(kTOk)).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
  TransferStatistics statistics = LinkGetStatistics();
  EXPECT_EQ(statistics.overruns, 1);
  EXPECT_EQ(statistics.blockRetries, 1);
  LinkClearStatistics();
  EXPECT_EQ(LinkGetStatistics().overruns, 0);
  EXPECT_EQ(LinkGetStatistics().blockRetries, 0);
}

TEST_P(LinkReceiveTest, LostCheckByteIsABadBlockEvenWhenTheCheckWouldBeFF) {
  // 03 ^ FC = FF: a lost check byte must not pass for FFh.
  Bytes text = {0xFC};
  Bytes noCheck = sim::EncodeBlock(text);
  // The frame now ends at ETX, so the receiver waits in vain for the check byte and then sends
  // NAK.
  noCheck.pop_back();
  peer.Send(kWireEnq).Expect(kWireReady).Send(noCheck).Expect(kWireNak)
      .Send(sim::EncodeBlock(text)).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().blockRetries, 1);
}

// The first two losses are treated as bad blocks and get a NAK. The third ends the receive as
// kLinkTimeout, where a wrong check byte would give kLinkBadCheck.
TEST_P(LinkReceiveTest, LostCheckByteInTheThirdAttemptIsTimeout) {
  Bytes noCheck = sim::EncodeBlock(kTOk);
  noCheck.pop_back();
  peer.Send(kWireEnq).Expect(kWireReady);
  for (int i = 0; i < 2; ++i) peer.Send(noCheck).Expect(kWireNak);
  peer.Send(noCheck);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkTimeout);
  ExpectScriptDone();
}

// What the control sends before the receiver has answered, and the result this must lead to.
struct RequestCase {
  const char* name;
  Bytes before;  // bytes before the handshake, then silence unless ENQ is among them
  ResultCode result;
};

class LinkReceiveRequestTest
    : public LinkLineFixture,
      public ReceiveBuffer,
      public ::testing::WithParamInterface<std::tuple<LineKind, RequestCase>> {
 protected:
  // The line kind is the first half of the parameter and goes to the fixture; the test takes the
  // case from the second half.
  LinkReceiveRequestTest() : LinkLineFixture(std::get<0>(GetParam())) {}
};

TEST_P(LinkReceiveRequestTest, RequestPhase) {
  const RequestCase& c = std::get<1>(GetParam());
  peer.Send(c.before);
  // The rest of the exchange is scripted only where an ENQ is due to be found, because elsewhere
  // no DLE '0' comes to set it off.
  if (c.result == kResultOk) peer.Expect(kWireReady).Send(sim::EncodeBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  EXPECT_EQ(Receive(), c.result);
  if (c.result != kResultOk) {
    EXPECT_TRUE(SentByPc().empty()) << "no DLE '0' without an ENQ";
  } else {
    ExpectScriptDone();
  }
}

// Three bytes are looked at for an ENQ. Without one among them the result is kLinkNoEnq, even if a
// fourth byte would be ENQ; silence before the third byte gives kLinkNoTelegram.
INSTANTIATE_TEST_SUITE_P(
    Requests, LinkReceiveRequestTest,
    ::testing::Combine(
        kBothLines,
        ::testing::Values(RequestCase{"Nothing", {}, kLinkNoTelegram},
                          RequestCase{"ThreeWithoutEnq", {'a', 'b', 'c'}, kLinkNoEnq},
                          RequestCase{"TwoThenSilence", {'a', 'b'}, kLinkNoTelegram},
                          RequestCase{"EnqSecond", {'a', 0x05}, kResultOk},
                          RequestCase{"EnqThird", {'a', 'b', 0x05}, kResultOk},
                          RequestCase{"EnqFourthIsTooLate", {'a', 'b', 'c', 0x05}, kLinkNoEnq})),
    [](const auto& info) {
      // The line's name comes first because the same case runs on both lines and test names within
      // a suite must differ.
      return std::string(std::get<0>(info.param) == LineKind::kWire ? "Wire" : "ScriptedPort") +
             std::get<1>(info.param).name;
    });

TEST_P(LinkReceiveTest, NoTextStartInThreeAttemptsWaitsTwiceThenGivesUp) {
  peer.Send(kWireEnq).Expect(kWireReady);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkNoTextStart);
  ExpectScriptDone();
  // Three character time-outs of 18 ticks, a retry delay of 1000 ms (18.2 ticks) after
  // each of the first two: every wait starts at a whole tick, so 18 + 18 + 18 + 18 + 18.
  // On the wire the clock may pass one tick while the wire's thread delivers the ENQ on
  // a loaded machine, so the first wait can begin inside a tick.
  if (GetParam() == LineKind::kScriptedPort) {
    EXPECT_EQ(Ticks(), 90u);
  } else {
    EXPECT_GE(Ticks(), 90u);
    EXPECT_LE(Ticks(), 91u);
  }
}

// An ENQ where DLE STX is due means that the control did not get the DLE '0', so it is sent again
// and the block follows as usual.
TEST_P(LinkReceiveTest, SenderThatMissedTheReadyRepeatsEnqAndIsAnswered) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(kWireEnq).Expect(kWireReady)
      .Send(sim::EncodeBlock(kTOk)).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
  ExpectScriptDone();
}

// The answered repetition does not change the result: with no byte after it, the text start is
// still what was missing.
TEST_P(LinkReceiveTest, RepeatedEnqAnsweredThenSilenceIsNoTextStart) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(kWireEnq).Expect(kWireReady);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkNoTextStart);
  ExpectScriptDone();
}

// The first garbage byte after the repeated ENQ still draws another DLE '0'; the second one ends
// the receive. With silence in its place the result would be kLinkNoTextStart.
TEST_P(LinkReceiveTest, RepeatedEnqFollowedByGarbageTwiceIsAWrongControl) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(kWireEnq).Expect(kWireReady).Send({'x'})
      .Expect(kWireReady).Send({'y'});
  OpenLink();
  EXPECT_EQ(Receive(), kLinkBadControl);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, DamagedTextStartIsTakenAsStartAndTheCheckDecides) {
  // DLE STX lost its DLE: 02h is a plain byte, read as if it were the start.
  Bytes frame = sim::EncodeBlock(kTOk);
  // Removes the DLE in front of STX. Neither of the two counts in the check byte, so the check
  // still fits.
  frame.erase(frame.begin());
  peer.Send(kWireEnq).Expect(kWireReady).Send(frame).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
}

TEST_P(LinkReceiveTest, TextSlowerThanTheBlockTimeLimitIsDroppedThreeTimes) {
  // Default limit 180 ticks; the 19th byte, 190 ticks after DLE STX, is over it.
  Bytes slow(19, 'a');
  peer.Send(kWireEnq).Expect(kWireReady);
  // A text that is too slow is answered with DLE '0' and not with NAK, so the control starts it
  // again from DLE STX. The script expects this after the third try too.
  for (int attempt = 0; attempt < 3; ++attempt) {
    peer.Send({0x10, 0x02}).SendSlowly(slow, 10).Expect(kWireReady);
  }
  OpenLink();
  EXPECT_EQ(Receive(), kLinkTextTooSlow);
  ExpectScriptDone();
}

// With 15 bytes at 10 ticks each, the last text byte comes 150 ticks after STX and the ETX 170
// ticks after it, both under 180. The gaps also stay below the character time-out of 18.
TEST_P(LinkReceiveTest, SlowTextWithinTheLimitIsTaken) {
  Bytes text(15, 'a');
  Bytes frame = sim::EncodeBlock(text);
  peer.Send(kWireEnq).Expect(kWireReady).SendSlowly(frame, 10).Expect(kWireBlockOk)
      .Send(kWireEot);
  OpenLink();
  EXPECT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
}

// The script has no ENQ from the control, because the send collision has already consumed it. An
// overrun and a wrong check byte still get a NAK and a repetition, but on this path both counters
// must stay at 0.
TEST_F(LinkReceiveOverrunTest, AfterEnqStartsWithReadyAndCountsNothing) {
  Bytes bad = sim::EncodeBlock(kTOk);
  bad.back() ^= 0xFF;
  peer.Expect(kWireReady).Overrun().Send(bad).Expect(kWireNak).Send(sim::EncodeBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(ReceiveAfterEnq(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().overruns, 0);
  EXPECT_EQ(LinkGetStatistics().blockRetries, 0);
}

// LinkReceiveBlock would send NAK and take a repetition here; after a collision the first lost
// check byte already ends the receive.
TEST_P(LinkReceiveTest, AfterEnqLostCheckByteIsTimeoutAtOnce) {
  Bytes noCheck = sim::EncodeBlock(kTOk);
  noCheck.pop_back();
  peer.Expect(kWireReady).Send(noCheck);
  OpenLink();
  EXPECT_EQ(ReceiveAfterEnq(), kLinkTimeout);
  ExpectScriptDone();
}

// The queries must also work without a port: no byte waits, and the UART type is empty.
TEST_P(LinkReceiveTest, ReceiveOnAClosedLinkIsNotOpen) {
  EXPECT_EQ(Receive(), kLinkNotOpen);
  EXPECT_EQ(ReceiveAfterEnq(), kLinkNotOpen);
  EXPECT_FALSE(LinkIsOpen());
  EXPECT_TRUE(LinkInputEmpty());
  EXPECT_FALSE(LinkUartType().has_value());
}

}  // namespace

}  // namespace zz::testing
