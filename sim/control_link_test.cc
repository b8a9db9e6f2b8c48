/*
 * Runs ControlLink against a PC whose bytes are all laid down beforehand: each test scripts them,
 * calls Receive or Send, and compares what the control wrote with the expected exchange. The
 * script cannot react, so answers and repetitions must stand in it in the order the exchange needs
 * them. EncodeBlock gives a block from DLE STX to its check byte; damaged cases add ENQ and EOT
 * around it by hand.
 */
#include "sim/control_link.h"

#include <gtest/gtest.h>

#include "sim/testing/scripted_line.h"

namespace zz::sim {
namespace {

using testing::Concat;
using testing::PcSends;
using testing::ScriptedLine;
using testing::Text;

// Both answers serve both directions: the control writes them when it receives, and the script
// feeds them to Send as the PC's.
const Bytes kReady = {kDle, '0'};
const Bytes kGood = {kDle, '1'};

// Members are built in the order declared: `link` keeps references to `line`, `faults` and `log`,
// so it stands last. `faults` takes this->plan because the parameter of that name has been moved
// from.
struct Fixture {
  explicit Fixture(Bytes script, uint32_t rate = 0, FaultPlan plan = {})
      : plan(std::move(plan)), line(std::move(script)), faults(this->plan),
        link(line, rate, faults, log) {
    // Receive without a deadline waits as long as it takes; this close ends the runs that yield no
    // telegram.
    line.CloseAtEnd();
  }
  FaultPlan plan;
  ScriptedLine line;
  WireFaults faults;
  NullLog log;
  ControlLink link;
};

TEST(ControlLinkTest, TakesTheLogoutAsItStandsOnTheWire) {
  // The check byte is the XOR of the text and ETX, without the DLE: 41 ^ 5F ^ 4C ^ 4F = 1D, and 1D
  // ^ 03 = 1E.
  Fixture f({0x05, 0x10, 0x02, 0x41, 0x5F, 0x4C, 0x4F, 0x10, 0x03, 0x1E, 0x04});
  const ControlLink::Incoming got = f.link.Receive();
  ASSERT_EQ(got.end, ControlLink::End::kNone);
  EXPECT_EQ(got.text, Text("A_LO"));
  EXPECT_EQ(f.line.written(), Concat({kReady, kGood}));
  // The EOT must be consumed too, not left for the next call.
  EXPECT_EQ(f.line.unread(), 0u);
}

TEST(ControlLinkTest, SendsTheAcknowledgementAsItStandsOnTheWire) {
  Fixture f({0x10, 0x30, 0x10, 0x31});
  EXPECT_EQ(f.link.Send(Text("T_OK")), ControlLink::Sent::kOk);
  EXPECT_EQ(f.line.written(), (Bytes{0x05, 0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C, 0x04}));
}

// Damage and oddities of the PC's blocks: what the control answers and what it keeps.
TEST(ControlLinkTest, ReceiverCopesWithDamage) {
  const Bytes dleText = {'S', '_', 'F', 'L', 0x10, 0x10, 0x00};
  Bytes wrongCheck = EncodeBlock(Text("R_VR"));
  // The block ends with its check byte, here 0A turned into 0B.
  wrongCheck.back() ^= 0x01;
  Bytes truncated = EncodeBlock(Text("R_VR"));
  // Keeps DLE STX and three text bytes. Without DLE ETX no NAK is expected, whereas noCheck,
  // lacking only its last byte, gets one.
  truncated.resize(5);
  Bytes noCheck = EncodeBlock(Text("R_VR"));
  noCheck.pop_back();
  // A text byte damaged on the way, the check byte as the PC computed it.
  Bytes damagedText = EncodeBlock(Text("R_VR"));
  // Index 3 is the '_' after DLE STX 'R': 5F becomes 7F, so the XOR gives 2A against the 0A sent.
  damagedText[3] ^= 0x20;
  // A byte lost, not 00h: the check byte no longer fits.
  Bytes lostByte = EncodeBlock(Text("R_VR"));
  lostByte.erase(lostByte.begin() + 3);
  struct Case {
    const char* what;
    Bytes script;
    std::optional<Bytes> telegram;  // none: the line ends without one
    Bytes written;
  };
  // After a NAK the block comes again without a new ENQ, so no second DLE '0' is expected. A
  // further ENQ asks for the last answer again, be it DLE '0', NAK or DLE '1'.
  const Case cases[] = {
      {"DLE in the text and as check byte", PcSends(dleText), dleText, Concat({kReady, kGood})},
      {"stray bytes before the ENQ", Concat({{0x00, 0xFF, 0x04}, PcSends(Text("R_VR"))}), Text("R_VR"),
       Concat({kReady, kGood})},
      {"wrong check byte, then the repetition",
       Concat({{kEnq}, wrongCheck, EncodeBlock(Text("R_VR")), {kEot}}), Text("R_VR"),
       Concat({kReady, {kNak}, kGood})},
      {"ENQ where DLE STX was due: DLE '0' again", Concat({{kEnq, kEnq}, EncodeBlock(Text("R_PR")), {kEot}}),
       Text("R_PR"), Concat({kReady, kReady, kGood})},
      {"ENQ instead of the EOT: DLE '1' again", Concat({{kEnq}, EncodeBlock(Text("R_PR")), {kEnq, kEot}}),
       Text("R_PR"), Concat({kReady, kGood, kGood})},
      {"no EOT at all", Concat({{kEnq}, EncodeBlock(Text("R_PR"))}), Text("R_PR"), Concat({kReady, kGood})},
      {"a truncated block", Concat({{kEnq}, truncated}), std::nullopt, kReady},
      {"a missing check byte", Concat({{kEnq}, noCheck}), std::nullopt, Concat({kReady, {kNak}})},
      {"a damaged text byte, then the repetition",
       Concat({{kEnq}, damagedText, EncodeBlock(Text("R_VR")), {kEot}}), Text("R_VR"),
       Concat({kReady, {kNak}, kGood})},
      {"a lost text byte, then the repetition",
       Concat({{kEnq}, lostByte, EncodeBlock(Text("R_VR")), {kEot}}), Text("R_VR"),
       Concat({kReady, {kNak}, kGood})},
      {"three wrong check bytes: each refused, nothing taken",
       Concat({{kEnq}, wrongCheck, wrongCheck, wrongCheck}), std::nullopt,
       Concat({kReady, {kNak}, {kNak}, {kNak}})},
      {"ENQ after a NAK: the NAK again, then the repetition",
       Concat({{kEnq}, wrongCheck, {kEnq}, EncodeBlock(Text("R_VR")), {kEot}}), Text("R_VR"),
       Concat({kReady, {kNak}, {kNak}, kGood})},
      {"ENQ twice where DLE STX was due", Concat({{kEnq, kEnq, kEnq}, EncodeBlock(Text("R_PR")), {kEot}}),
       Text("R_PR"), Concat({kReady, kReady, kReady, kGood})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.script);
    const ControlLink::Incoming got = f.link.Receive();
    if (c.telegram) {
      ASSERT_EQ(got.end, ControlLink::End::kNone);
      EXPECT_EQ(got.text, *c.telegram);
    } else {
      EXPECT_EQ(got.end, ControlLink::End::kClosed);
    }
    EXPECT_EQ(f.line.written(), c.written);
  }
}

TEST(ControlLinkTest, AnOverlongTextIsTakenAndFlagged) {
  Bytes text = Text("S_FL");
  // 4106 bytes in all: the last 10 are dropped, yet the block is still answered with DLE '1'.
  text.resize(kMaxReceivedText + 10, 0x41);
  Fixture f(PcSends(text));
  const ControlLink::Incoming got = f.link.Receive();
  ASSERT_EQ(got.end, ControlLink::End::kNone);
  EXPECT_TRUE(got.tooLong);
  EXPECT_EQ(got.text.size(), kMaxReceivedText);
  EXPECT_EQ(f.line.written(), Concat({kReady, kGood}));
}

TEST(ControlLinkTest, AtAnotherRateTheControlIsDeaf) {
  Fixture f(PcSends(Text("A_LO")), 38400);
  f.line.SetPcRate(9600);
  EXPECT_EQ(f.link.Receive().end, ControlLink::End::kClosed);
  EXPECT_TRUE(f.line.written().empty());

  Fixture g(PcSends(Text("A_LO")), 38400);
  g.line.SetPcRate(38400);
  EXPECT_EQ(g.link.Receive().text, Text("A_LO"));
}

TEST(ControlLinkTest, SenderRepeatsAfterNakAndWaitsOutTheCollision) {
  const Bytes block = EncodeBlock(Text("T_OK"));
  struct Case {
    const char* what;
    Bytes script;
    ControlLink::Sent result;
    Bytes written;
  };
  // ENQ goes out once even when the PC's ENQ crosses it. EOT follows only a DLE '1', so the failed
  // run ends on the third block.
  const Case cases[] = {
      {"NAK, then good", Concat({kReady, {kNak}, kGood}), ControlLink::Sent::kOk,
       Concat({{kEnq}, block, block, {kEot}})},
      {"the PC's own ENQ, then its DLE '0'", Concat({{kEnq}, kReady, kGood}), ControlLink::Sent::kOk,
       Concat({{kEnq}, block, {kEot}})},
      {"DLE '0' again instead of an answer", Concat({kReady, kReady, kGood}), ControlLink::Sent::kOk,
       Concat({{kEnq}, block, block, {kEot}})},
      {"three NAKs", Concat({kReady, {kNak, kNak, kNak}}), ControlLink::Sent::kFailed,
       Concat({{kEnq}, block, block, block})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.script);
    EXPECT_EQ(f.link.Send(Text("T_OK")), c.result);
    EXPECT_EQ(f.line.written(), c.written);
  }
}

TEST(ControlLinkTest, WireFaultsDamageTheChosenBlocksOnce) {
  FaultPlan plan;
  plan.badCheckBlock = 1;
  plan.nakBlock = 1;
  const Bytes block = EncodeBlock(Text("T_OK"));
  Bytes bad = block;
  // The damage expected from badCheckBlock: the check byte 0C goes out as 56.
  bad.back() ^= 0x5A;
  Fixture f(Concat({kReady, {kNak}, kGood, kReady, kGood, PcSends(Text("R_VR")), EncodeBlock(Text("R_VR")), {kEot}}),
            0, plan);
  EXPECT_EQ(f.link.Send(Text("T_OK")), ControlLink::Sent::kOk);
  EXPECT_EQ(f.link.Send(Text("T_OK")), ControlLink::Sent::kOk);
  // The first R_VR is intact but refused because of nakBlock; the text returned comes from the
  // repetition.
  EXPECT_EQ(f.link.Receive().text, Text("R_VR"));
  EXPECT_EQ(f.line.written(), Concat({{kEnq}, bad, block, {kEot}, {kEnq}, block, {kEot}, kReady, {kNak}, kGood}));
}

TEST(ControlLinkTest, ACollisionSendsTheControlsBlockFirst) {
  FaultPlan plan;
  plan.collideTelegram = 1;
  plan.collisionText = Text("M_LB");
  // The control meets the PC's ENQ with its own; the PC gives way with DLE '0', takes M_LB, then
  // starts again for A_LO. Receive returns only the PC's telegram.
  Fixture f(Concat({{kEnq}, kReady, kGood, PcSends(Text("A_LO"))}), 0, plan);
  EXPECT_EQ(f.link.Receive().text, Text("A_LO"));
  EXPECT_EQ(f.line.written(), Concat({{kEnq}, EncodeBlock(Text("M_LB")), {kEot}, kReady, kGood}));
}

}  // namespace
}  // namespace zz::sim
