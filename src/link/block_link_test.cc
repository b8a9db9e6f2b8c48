#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "link/block_link.h"
#include "link/testing/block_link_fixture.h"
#include "link/testing/link_line_fixture.h"

namespace zz::testing {
namespace {

// The buffer a test receives into; the length is preset to show that failures leave it.
struct ReceiveBuffer {
  ResultCode Receive(size_t capacity = 1024) {
    buffer.assign(capacity, 0xEE);
    return LinkReceiveBlock(buffer, length);
  }
  ResultCode ReceiveAfterEnq() {
    buffer.assign(1024, 0);
    return LinkReceiveAfterEnq(buffer, length);
  }
  Bytes Received() const { return Bytes(buffer.begin(), buffer.begin() + length); }

  std::vector<uint8_t> buffer;
  size_t length = 12345;
};

class LinkReceiveTest : public LinkLineTest, public ReceiveBuffer {};
ZZ_ON_BOTH_LINES(LinkReceiveTest);

// Overruns can be raised on the scripted port only.
class LinkReceiveOverrunTest : public ScriptedLinkTest, public ReceiveBuffer {};

const Bytes kTOk = ToBytes("T_OK");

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
  EXPECT_EQ(length, 0u);
}

TEST_P(LinkReceiveTest, TextLongerThanTheBufferIsAcknowledgedThenTooLarge) {
  Bytes text(1025);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i * 7);
  peer.SendBlock(text);
  OpenLink();
  EXPECT_EQ(Receive(1024), kLinkBlockTooLarge);
  ExpectScriptDone();  // DLE '1' was sent
  EXPECT_EQ(length, 12345u) << "no partial length";
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), text.begin()));
}

TEST_P(LinkReceiveTest, GoodBlockFollowedBySilenceIsNoTelegram) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(FrameBlock(kTOk)).Expect(kWireBlockOk);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkNoTelegram);
  EXPECT_EQ(length, 12345u);
}

TEST_P(LinkReceiveTest, GoodBlockFollowedByOneEnqAndSilenceIsDone) {
  // The first byte after DLE '1' is only tested for EOT; the two further reads time out.
  peer.Send(kWireEnq).Expect(kWireReady).Send(FrameBlock(kTOk)).Expect(kWireBlockOk)
      .Send(kWireEnq);
  OpenLink();
  EXPECT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(SentByPc(), Concat({kWireReady, kWireBlockOk}));
}

TEST_P(LinkReceiveTest, RepeatedEnqInsteadOfEotGetsTheAcknowledgementAgain) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(FrameBlock(kTOk)).Expect(kWireBlockOk)
      .Send({'?'}).Send(kWireEnq).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  EXPECT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, WrongByteWhereEotIsDueIsAWrongControl) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(FrameBlock(kTOk)).Expect(kWireBlockOk)
      .Send({'?', '!'});
  OpenLink();
  EXPECT_EQ(Receive(), kLinkBadControl);
}

TEST_P(LinkReceiveTest, WrongCheckByteIsNakedCountedAndTheRepetitionTaken) {
  Bytes bad = FrameBlock(kTOk);
  bad.back() ^= 0x01;
  peer.Send(kWireEnq).Expect(kWireReady).Send(bad).Expect(kWireNak).Send(FrameBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().blockRetries, 1);
  EXPECT_EQ(LinkGetStatistics().overruns, 0);
}

TEST_P(LinkReceiveTest, ThirdBadBlockIsAWrongCheck) {
  Bytes bad = FrameBlock(kTOk);
  bad[3] = 'X';  // damaged text, check byte as sent
  peer.Send(kWireEnq).Expect(kWireReady);
  for (int i = 0; i < 3; ++i) peer.Send(bad).Expect(kWireNak);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkBadCheck);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().blockRetries, 3);
}

TEST_F(LinkReceiveOverrunTest, OverrunMakesAGoodBlockBadAndIsCounted) {
  peer.Send(kWireEnq).Expect(kWireReady).Overrun().Send(FrameBlock(kTOk)).Expect(kWireNak)
      .Send(FrameBlock(kTOk)).Expect(kWireBlockOk).Send(kWireEot);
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
  Bytes noCheck = FrameBlock(text);
  noCheck.pop_back();
  peer.Send(kWireEnq).Expect(kWireReady).Send(noCheck).Expect(kWireNak)
      .Send(FrameBlock(text)).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().blockRetries, 1);
}

TEST_P(LinkReceiveTest, LostCheckByteInTheThirdAttemptIsTimeout) {
  Bytes noCheck = FrameBlock(kTOk);
  noCheck.pop_back();
  peer.Send(kWireEnq).Expect(kWireReady);
  for (int i = 0; i < 2; ++i) peer.Send(noCheck).Expect(kWireNak);
  peer.Send(noCheck);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkTimeout);
  ExpectScriptDone();
}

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
  LinkReceiveRequestTest() : LinkLineFixture(std::get<0>(GetParam())) {}
};

TEST_P(LinkReceiveRequestTest, RequestPhase) {
  const RequestCase& c = std::get<1>(GetParam());
  peer.Send(c.before);
  if (c.result == kResultOk) peer.Expect(kWireReady).Send(FrameBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  EXPECT_EQ(Receive(), c.result);
  if (c.result != kResultOk) {
    EXPECT_TRUE(SentByPc().empty()) << "no DLE '0' without an ENQ";
  } else {
    ExpectScriptDone();
  }
}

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

TEST_P(LinkReceiveTest, SenderThatMissedTheReadyRepeatsEnqAndIsAnswered) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(kWireEnq).Expect(kWireReady)
      .Send(FrameBlock(kTOk)).Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(Receive(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, RepeatedEnqAnsweredThenSilenceIsNoTextStart) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(kWireEnq).Expect(kWireReady);
  OpenLink();
  EXPECT_EQ(Receive(), kLinkNoTextStart);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, RepeatedEnqFollowedByGarbageTwiceIsAWrongControl) {
  peer.Send(kWireEnq).Expect(kWireReady).Send(kWireEnq).Expect(kWireReady).Send({'x'})
      .Expect(kWireReady).Send({'y'});
  OpenLink();
  EXPECT_EQ(Receive(), kLinkBadControl);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, DamagedTextStartIsTakenAsStartAndTheCheckDecides) {
  // DLE STX lost its DLE: 02h is a plain byte, read as if it were the start.
  Bytes frame = FrameBlock(kTOk);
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
  for (int attempt = 0; attempt < 3; ++attempt) {
    peer.Send({0x10, 0x02}).SendSlowly(slow, 10).Expect(kWireReady);
  }
  OpenLink();
  EXPECT_EQ(Receive(), kLinkTextTooSlow);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, SlowTextWithinTheLimitIsTaken) {
  Bytes text(15, 'a');
  Bytes frame = FrameBlock(text);
  peer.Send(kWireEnq).Expect(kWireReady).SendSlowly(frame, 10).Expect(kWireBlockOk)
      .Send(kWireEot);
  OpenLink();
  EXPECT_EQ(Receive(), kResultOk);
  ExpectScriptDone();
}

TEST_F(LinkReceiveOverrunTest, AfterEnqStartsWithReadyAndCountsNothing) {
  Bytes bad = FrameBlock(kTOk);
  bad.back() ^= 0xFF;
  peer.Expect(kWireReady).Overrun().Send(bad).Expect(kWireNak).Send(FrameBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot);
  OpenLink();
  ASSERT_EQ(ReceiveAfterEnq(), kResultOk);
  EXPECT_EQ(Received(), kTOk);
  ExpectScriptDone();
  EXPECT_EQ(LinkGetStatistics().overruns, 0);
  EXPECT_EQ(LinkGetStatistics().blockRetries, 0);
}

TEST_P(LinkReceiveTest, AfterEnqLostCheckByteIsTimeoutAtOnce) {
  Bytes noCheck = FrameBlock(kTOk);
  noCheck.pop_back();
  peer.Expect(kWireReady).Send(noCheck);
  OpenLink();
  EXPECT_EQ(ReceiveAfterEnq(), kLinkTimeout);
  ExpectScriptDone();
}

TEST_P(LinkReceiveTest, ReceiveOnAClosedLinkIsNotOpen) {
  EXPECT_EQ(Receive(), kLinkNotOpen);
  EXPECT_EQ(ReceiveAfterEnq(), kLinkNotOpen);
  EXPECT_FALSE(LinkIsOpen());
  EXPECT_TRUE(LinkInputEmpty());
  EXPECT_EQ(LinkUartType(), kLinkNotOpen);
}

}  // namespace
}  // namespace zz::testing
