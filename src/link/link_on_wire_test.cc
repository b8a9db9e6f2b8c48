// The link and telegram layers on the port driver and the software PC, against a
// scripted control on the in-process wire.
#include <gtest/gtest.h>

#include <vector>

#include "link/block_link.h"
#include "link/scripted_peer_test_util.h"
#include "link/serial_port.h"
#include "link/telegram.h"
#include "link/telegram_state.h"
#include "link/wire_scripted_control_test_util.h"
#include "platform/terminal/scripted_keys.h"

namespace zz::testing {
namespace {

// The link and telegram state live outside the fixture, so both are reset before and after each
// test; otherwise one test's state would carry into the next.
class LinkOnWireTest : public ::testing::Test {
 protected:
  LinkOnWireTest() {
    ResetBlockLink();
    ResetTelegramLayer();
  }
  // This body runs before the members are destroyed, so the port is closed while control and peer
  // still exist.
  ~LinkOnWireTest() override {
    LinkClose();
    ResetBlockLink();
    ResetTelegramLayer();
  }
  void OpenLink(int32_t baud = 9600) {
    // LinkOpen takes the rate by reference and writes the found rate back when given 0, hence the
    // local variable.
    int32_t rate = baud;
    ASSERT_EQ(LinkOpen("COM1", 0, rate, 'N'), kResultOk);
  }
  void ExpectScriptDone() {
    control.Settle();
    EXPECT_TRUE(peer.Finished()) << peer.Describe();
  }

  // Declaration order matters: useKeys is built on keys and control on peer, and destruction in
  // reverse order ends each user before the object it uses.
  terminal::ScriptedKeys keys;
  terminal::ScopedKeySource useKeys{keys};
  ScriptedPeer peer;
  WireScriptedControl control{peer};
};

const Bytes kTOk = ToBytes("T_OK");
const Bytes kALo = ToBytes("A_LO");

TEST_F(LinkOnWireTest, LogoutExchangeIsExactOnTheWire) {
  // The check byte is the XOR of the text and ETX, without the DLE before ETX. For A_LO: 41h ^ 5Fh
  // ^ 4Ch ^ 4Fh = 1Dh, and 1Dh ^ 03h = 1Eh. T_OK gives 0Ch the same way.
  peer.Expect({0x05}).Send({0x10, 0x30})
      .Expect({0x10, 0x02, 0x41, 0x5F, 0x4C, 0x4F, 0x10, 0x03, 0x1E})
      .Send({0x10, 0x31}).Expect({0x04})
      .Send({0x05}).Expect({0x10, 0x30})
      .Send({0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C})
      .Expect({0x10, 0x31}).Send({0x04});
  OpenLink();
  std::vector<uint8_t> answer(1024);
  std::copy(kTOk.begin(), kTOk.end(), answer.begin());
  size_t length = 0;
  ASSERT_EQ(TelegramTransact(kALo, answer, length), kResultOk);
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + length), kTOk);
  ExpectScriptDone();
}

TEST_F(LinkOnWireTest, RepeatedBlocksAndTheOverlongTextPassTheRealReceivePath) {
  Bytes bad = FrameBlock(kTOk);
  // Flips one bit of the check byte, 0Ch to 4Ch for T_OK, so the first copy must be answered with
  // NAK and the second accepted.
  bad.back() ^= 0x40;
  Bytes text(1025, 0x10);  // every byte doubled on the wire
  peer.Send(kWireEnq).Expect(kWireReady).Send(bad).Expect(kWireNak).Send(FrameBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot).SendBlock(text);
  OpenLink();
  std::vector<uint8_t> buffer(1024);
  size_t length = 0;
  ASSERT_EQ(LinkReceiveBlock(buffer, length), kResultOk);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), kTOk);
  EXPECT_EQ(LinkGetStatistics().blockRetries, 1);
  EXPECT_EQ(LinkReceiveBlock(buffer, length), kLinkBlockTooLarge);
  // The text is one byte longer than the buffer: the first 1024 bytes are stored, and the last one
  // makes the call fail instead of being written past the end.
  EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0x10));
  ExpectScriptDone();
}

TEST_F(LinkOnWireTest, SilentControlTimesOutWithoutRealWaiting) {
  peer.Expect(kWireEnq).Expect(kWireEnq).Expect(kWireEnq);
  OpenLink();
  EXPECT_EQ(LinkSendBlock(kTOk), kLinkNoAnswer);
  ExpectScriptDone();
  // Three unanswered ENQs at 18 ticks or more each make at least 54 ticks, counted on the
  // control's clock.
  EXPECT_GE(control.Ticks(), 3u * 18u);
}

TEST_F(LinkOnWireTest, SlowTextRunsIntoTheBlockTimeLimit) {
  peer.Send(kWireEnq).Expect(kWireReady);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The text never reaches DLE ETX, so the block cannot end normally. Ready goes out four times
    // in all: once for the ENQ and once after each of the three slow texts.
    peer.Send({0x10, 0x02}).SendSlowly(Bytes(19, 'a'), 10).Expect(kWireReady);
  }
  OpenLink();
  std::vector<uint8_t> buffer(1024);
  size_t length = 0;
  EXPECT_EQ(LinkReceiveBlock(buffer, length), kLinkTextTooSlow);
  ExpectScriptDone();
}

TEST_F(LinkOnWireTest, EscapeEndsTheAnswerWait) {
  peer.AcceptBlock(kALo);
  // The key is queued before the telegram starts, yet the block must still be sent and accepted:
  // Escape takes effect only in the wait for the answer.
  keys.Add(terminal::kEscapeKey);
  OpenLink();
  std::vector<uint8_t> answer(1024);
  std::copy(kTOk.begin(), kTOk.end(), answer.begin());
  size_t length = 0;
  uint64_t start = control.Ticks();
  EXPECT_EQ(TelegramTransact(kALo, answer, length), kTelegramUserAbort);
  EXPECT_GT(control.Ticks(), start + 10);
  ExpectScriptDone();
}

// Answers ENQ with DLE '0' only at its own rate.
class RateControl : public PeerEnd {
 public:
  RateControl(uint32_t rate) : rate_(rate) {}
  // The wire comes from the control, which itself needs this object first, so it is handed over
  // afterwards. It must be set before the first ENQ arrives, because OnByteFromPc uses the pointer
  // unchecked.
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

TEST(LinkRateSearchOnWireTest, FindsAControlThatOnlyAnswersAt57600) {
  ResetBlockLink();
  RateControl rateControl(57600);
  WireScriptedControl control(rateControl);
  rateControl.Attach(control.Wire());
  int32_t baud = 0;
  ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N'), kResultOk);
  EXPECT_EQ(baud, 57600);
  // The limit follows the rate that was found: 18 at 57600, against 54 at 19200, so a third of the
  // rate gets three times the time.
  EXPECT_EQ(BlockLink().settings.blockTimeLimit, 18);
  EXPECT_EQ(control.Wire().Line().baud, 57600u);
  EXPECT_TRUE(control.Wire().Dtr() && control.Wire().Rts());
  EXPECT_EQ(LinkClose(), kResultOk);
}

TEST(LinkRateSearchOnWireTest, SearchWithoutAnswerLeavesBaudZeroAndThePortClosed) {
  ResetBlockLink();
  // No rate the search tries equals 0, so this control stays silent throughout.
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
