#include <gtest/gtest.h>

#include "link/block_link.h"
#include "link/block_link_test_fixture.h"

namespace zz::testing {
namespace {

using LinkSendTest = ScriptedLinkTest;

const Bytes kTOk = ToBytes("T_OK");

TEST_F(LinkSendTest, SendsTOkExactlyAsFramedOnTheWire) {
  peer.Expect({0x05}).Send({0x10, 0x30})
      .Expect({0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C})
      .Send({0x10, 0x31}).Expect({0x04});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(port.SentByPc(), (Bytes{0x05, 0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03,
                                    0x0C, 0x04}));
}

struct FrameCase {
  const char* name;
  Bytes text;
  Bytes wire;
};

class LinkSendFrameTest : public ScriptedLinkTest,
                          public ::testing::WithParamInterface<FrameCase> {};

TEST_P(LinkSendFrameTest, FramesTextOnTheWire) {
  const FrameCase& c = GetParam();
  peer.Expect(kWireEnq).Send(kWireReady).Expect(c.wire).Send(kWireBlockOk).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(c.text), kResultOk);
  ExpectScriptDone();
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LinkSendFrameTest,
    ::testing::Values(
        // 10h in the text goes out twice and counts once in the check (03 ^ 10 ^ 41).
        FrameCase{"DleDoubled", {0x10, 0x41}, {0x10, 0x02, 0x10, 0x10, 0x41, 0x10, 0x03, 0x52}},
        // A check byte of 10h goes out once, unescaped.
        FrameCase{"CheckByteDleNotDoubled", {0x13}, {0x10, 0x02, 0x13, 0x10, 0x03, 0x10}},
        FrameCase{"EmptyText", {}, {0x10, 0x02, 0x10, 0x03, 0x03}},
        // Control bytes and XON/XOFF are plain data inside the text.
        FrameCase{"ControlBytesAsData",
                  {0x02, 0x03, 0x05, 0x11, 0x13},
                  {0x10, 0x02, 0x02, 0x03, 0x05, 0x11, 0x13, 0x10, 0x03, 0x03 ^ 0x02 ^ 0x03 ^ 0x05 ^ 0x11 ^ 0x13}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkSendTest, EnqAnsweredWithEnqIsACollisionWithoutEot) {
  peer.Expect(kWireEnq).Send(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkCollision);
  ExpectScriptDone();
  EXPECT_EQ(port.SentByPc(), kWireEnq);
  EXPECT_EQ(LinkInputEmpty(), 1) << "the control's ENQ is consumed";
}

TEST_F(LinkSendTest, AcknowledgementInAnswerToEnqIsAWrongControlAfterEot) {
  for (const Bytes& answer : {kWireBlockOk, kWireNak}) {
    ScriptedPeer control;
    control.Expect(kWireEnq).Send(answer).Expect(kWireEot);
    ScriptedLinkPort line(control);
    ScopedLinkPort use(line);
    int32_t baud = 9600;
    ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
    EXPECT_EQ(LinkSendBlock(kTOk), kLinkBadControl) << Hex(answer);
    EXPECT_TRUE(control.Finished()) << control.Describe();
  }
}

TEST_F(LinkSendTest, SilenceToThreeEnqsIsNoAnswerWithoutRetryDelays) {
  peer.Expect(kWireEnq).Expect(kWireEnq).Expect(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAnswer);
  ExpectScriptDone();
  EXPECT_TRUE(port.Delays().empty());
}

TEST_F(LinkSendTest, GarbageToEnqWaitsTheRetryDelayExceptAfterTheThirdTry) {
  peer.Expect(kWireEnq).Send({'x'}).Expect(kWireEnq).Send({'y'}).Expect(kWireEnq).Send({'z'});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAnswer);
  ExpectScriptDone();
  EXPECT_EQ(port.Delays(), (std::vector<uint16_t>{1000, 1000}));
}

TEST_F(LinkSendTest, ReadyAfterOneGarbageAnswerSendsTheBlock) {
  peer.Expect(kWireEnq).Send({'x'}).AcceptBlock(kTOk);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

TEST_F(LinkSendTest, ThreeNaksEndAfterThreeFullTransmissions) {
  peer.Expect(kWireEnq).Send(kWireReady);
  for (int i = 0; i < 3; ++i) peer.Expect(FrameBlock(kTOk)).Send(kWireNak);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkThreeNaks);
  ExpectScriptDone();
}

TEST_F(LinkSendTest, NakThenAcknowledgementSucceeds) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Send(kWireNak)
      .Expect(FrameBlock(kTOk)).Send(kWireBlockOk).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

TEST_F(LinkSendTest, MissingAcknowledgementIsAskedForWithEnq) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Expect(kWireEnq)
      .Send(kWireBlockOk).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

TEST_F(LinkSendTest, SilenceAfterTheBlockIsTimeoutAfterThreeWaits) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Expect(kWireEnq)
      .Expect(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkTimeout);
  ExpectScriptDone();
  EXPECT_TRUE(port.Delays().empty());
  // Three acknowledgement waits of 54 ticks.
  EXPECT_GE(port.Ticks(), 3u * 54u);
}

TEST_F(LinkSendTest, GarbageAfterTheBlockThreeTimesIsNoAcknowledgement) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Send({'a'})
      .Expect(kWireEnq).Send({'b'}).Expect(kWireEnq).Send({'c'});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAcknowledge);
  ExpectScriptDone();
  EXPECT_EQ(port.Delays(), (std::vector<uint16_t>{1000, 1000}));
}

TEST_F(LinkSendTest, SendOnAClosedLinkIsNotOpen) {
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNotOpen);
  EXPECT_TRUE(port.SentByPc().empty());
}

}  // namespace
}  // namespace zz::testing
