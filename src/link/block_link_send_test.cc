/*
 * Checks `LinkSendBlock` byte by byte against a scripted control. Each test first queues what the
 * peer expects and how it answers, then opens the link and sends; `ExpectScriptDone` then checks
 * that the script was played to its end. The cases follow the sender's two phases, the ENQ that
 * asks for readiness and the block with its acknowledgement, through success, repeats and failure.
 * Elapsed ticks show which waits and delays were taken.
 */
#include <gtest/gtest.h>

#include "link/block_link.h"
#include "link/testing/link_line_fixture.h"

namespace zz::testing {
namespace {

class LinkSendTest : public LinkLineTest {};
ZZ_ON_BOTH_LINES(LinkSendTest);

const Bytes kTOk = ToBytes("T_OK");

TEST_P(LinkSendTest, SendsTOkExactlyAsFramedOnTheWire) {
  // The check byte is the ETX value XORed with the text: 03 ^ 54 ^ 5F ^ 4F ^ 4B = 0C.
  peer.Expect({0x05}).Send({0x10, 0x30})
      .Expect({0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C})
      .Send({0x10, 0x31}).Expect({0x04});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(SentByPc(), (Bytes{0x05, 0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03,
                                    0x0C, 0x04}));
}

// `wire` runs from DLE STX to the check byte; the ENQ before it and the EOT after it are added by
// the test.
struct FrameCase {
  const char* name;
  Bytes text;
  Bytes wire;
};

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
  // The whole conversation is queued before the first send, so the blocks must go out in the
  // table's order. Every block has its own ENQ and EOT.
  for (const FrameCase& c : kFrameCases) {
    peer.Expect(kWireEnq).Send(kWireReady).Expect(c.wire).Send(kWireBlockOk).Expect(kWireEot);
  }
  OpenLink();
  for (const FrameCase& c : kFrameCases) EXPECT_EQ(LinkSendBlock(c.text), kResultOk) << c.name;
  ExpectScriptDone();
}

// A collision ends the send at once: no second ENQ and no EOT, because the control is now waiting
// to send its own block.
TEST_P(LinkSendTest, EnqAnsweredWithEnqIsACollisionWithoutEot) {
  peer.Expect(kWireEnq).Send(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkCollision);
  ExpectScriptDone();
  EXPECT_EQ(SentByPc(), kWireEnq);
  EXPECT_TRUE(LinkInputEmpty()) << "the control's ENQ is consumed";
}

// Either answer belongs after a block, not after an ENQ. The sender ends with EOT on the first one
// instead of trying again.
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
  // 54 ticks in all. The retry delay follows only an answer that was wrong, as silence has already
  // used up the character time-out.
  EXPECT_EQ(Ticks(), 3u * 18u) << "three character time-outs, no retry delay";
}

TEST_P(LinkSendTest, GarbageToEnqWaitsTheRetryDelayExceptAfterTheThirdTry) {
  peer.Expect(kWireEnq).Send({'x'}).Expect(kWireEnq).Send({'y'}).Expect(kWireEnq).Send({'z'});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAnswer);
  ExpectScriptDone();
  // The delay of 1000 ms follows 'x' and 'y' but not 'z', after which no further ENQ is sent.
  EXPECT_EQ(Ticks(), TicksOfMilliseconds(2000)) << "two retry delays";
}

TEST_P(LinkSendTest, ReadyAfterOneGarbageAnswerSendsTheBlock) {
  peer.Expect(kWireEnq).Send({'x'}).AcceptBlock(kTOk);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

// A NAK repeats the whole frame without a new ENQ. After the third one the send returns without an
// EOT.
TEST_P(LinkSendTest, ThreeNaksEndAfterThreeFullTransmissions) {
  peer.Expect(kWireEnq).Send(kWireReady);
  for (int i = 0; i < 3; ++i) peer.Expect(FrameBlock(kTOk)).Send(kWireNak);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkThreeNaks);
  ExpectScriptDone();
}

TEST_P(LinkSendTest, NakThenAcknowledgementSucceeds) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Send(kWireNak)
      .Expect(FrameBlock(kTOk)).Send(kWireBlockOk).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

// Silence after the block brings an ENQ, not the block again: the control may have received it and
// only its answer got lost.
TEST_P(LinkSendTest, MissingAcknowledgementIsAskedForWithEnq) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Expect(kWireEnq)
      .Send(kWireBlockOk).Expect(kWireEot);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kResultOk);
  ExpectScriptDone();
}

// Three waits have only two ENQs between them, since the last wait ends the send: 3 * 54 = 162
// ticks.
TEST_P(LinkSendTest, SilenceAfterTheBlockIsTimeoutAfterThreeWaits) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Expect(kWireEnq)
      .Expect(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkTimeout);
  ExpectScriptDone();
  EXPECT_EQ(Ticks(), 3u * 54u) << "three acknowledgement waits, no retry delay";
}

// The answer to the last wait picks the result: 'c' gives `kLinkNoAcknowledge`, where silence
// would give `kLinkTimeout`.
TEST_P(LinkSendTest, GarbageAfterTheBlockThreeTimesIsNoAcknowledgement) {
  peer.Expect(kWireEnq).Send(kWireReady).Expect(FrameBlock(kTOk)).Send({'a'})
      .Expect(kWireEnq).Send({'b'}).Expect(kWireEnq).Send({'c'});
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAcknowledge);
  ExpectScriptDone();
  EXPECT_EQ(Ticks(), TicksOfMilliseconds(2000)) << "two retry delays";
}

// There is no separate check for an open link; the result comes from the first ENQ that cannot be
// sent.
TEST_P(LinkSendTest, SendOnAClosedLinkIsNotOpen) {
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNotOpen);
  EXPECT_TRUE(SentByPc().empty());
}

}  // namespace
}  // namespace zz::testing
