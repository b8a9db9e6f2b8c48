/*
 * Plays both ends of the telegram exchange: a scripted control accepts the PC's blocks and sends
 * its own, while the calls under test turn the outcome into a result code, an answer buffer and
 * changes in `TelegramLayer()`. The exchange tests run once on the scripted port and once on the
 * wire, and each scripts the control before it makes the call, because the call runs the whole
 * dialogue before it returns. The dispatch tests need no link: they hand unsolicited telegrams
 * straight to the dispatcher and read the record it leaves. Both groups count on the layer having
 * its starting values when a test begins.
 */
#include "link/telegram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/testing/fresh_run_state.h"
#include "link/telegram_byte_order.h"
#include "link/telegram_state.h"
#include "link/testing/link_line_fixture.h"
#include "link/testing/scripted_peer.h"

namespace zz::testing {

namespace {

// The answer buffer of an exchange.
struct AnswerBuffer {
  // Sends `request` expecting `expected` ("" for any) with an answer buffer of
  // `capacity` filled with 0xEE behind the expected code.
  ResultCode Transact(const Bytes& request, const char* expected, size_t capacity = 1024) {
    // The filler makes a stray write visible, since tests of failing exchanges compare the buffer
    // with `before`.
    answer.assign(capacity, 0xEE);
    // The NUL is copied too, so "" puts a 0 byte first, which asks for any answer. The minimum
    // keeps the copy inside a small buffer.
    std::memcpy(answer.data(), expected, std::min(capacity, std::strlen(expected) + 1));
    before = answer;
    return TelegramTransact(request, answer, answerLength);
  }
  // Valid only after a telegram was delivered; until then `answerLength` may still be 9999, far
  // past the end of the buffer.
  Bytes Answer() const { return Bytes(answer.begin(), answer.begin() + answerLength); }

  std::vector<uint8_t> answer;
  std::vector<uint8_t> before;
  // An impossible length, so that a test can tell when the call left it unset.
  size_t answerLength = 9999;
};

class TelegramTransactTest : public LinkLineTest, public AnswerBuffer {
 protected:
  // A failed open is a fatal failure inside SetUp, so the test body does not run on a closed link.
  void SetUp() override { OpenLink(); }
};
ZZ_ON_BOTH_LINES(TelegramTransactTest);

const Bytes kALo = ToBytes("A_LO");
const Bytes kTOk = ToBytes("T_OK");

// The check byte is the XOR of the text and the closing ETX, without the DLE: 41h ^ 5Fh ^ 4Ch ^
// 4Fh = 1Dh, and 1Dh ^ 03h = 1Eh. For "T_OK" the same sum gives 0Fh ^ 03h = 0Ch.
TEST_P(TelegramTransactTest, LogoutAnsweredByTOkByteForByte) {
  peer.Expect({0x05}).Send({0x10, 0x30})
      .Expect({0x10, 0x02, 0x41, 0x5F, 0x4C, 0x4F, 0x10, 0x03, 0x1E})
      .Send({0x10, 0x31}).Expect({0x04})
      .Send({0x05}).Expect({0x10, 0x30})
      .Send({0x10, 0x02, 0x54, 0x5F, 0x4F, 0x4B, 0x10, 0x03, 0x0C})
      .Expect({0x10, 0x31}).Send({0x04});
  ASSERT_EQ(Transact(kALo, "T_OK"), kResultOk);
  EXPECT_EQ(Answer(), kTOk);
  ExpectScriptDone();
  // The PC's bytes in both roles: ENQ, block and EOT as sender, then DLE '0' and DLE '1' as
  // receiver.
  EXPECT_EQ(SentByPc(),
            (Bytes{0x05, 0x10, 0x02, 0x41, 0x5F, 0x4C, 0x4F, 0x10, 0x03, 0x1E, 0x04, 0x10, 0x30,
                   0x10, 0x31}));
}

struct ErrorCase {
  const char* name;
  Bytes telegram;
  ResultCode result;
};

// Has its own parameter, a pair of line and case, so it builds on `LinkLineFixture` directly;
// `LinkLineTest` is tied to a plain `LineKind`.
class TelegramErrorAnswerTest
    : public LinkLineFixture,
      public AnswerBuffer,
      public ::testing::WithParamInterface<std::tuple<LineKind, ErrorCase>> {
 protected:
  TelegramErrorAnswerTest() : LinkLineFixture(std::get<0>(GetParam())) {}
  void SetUp() override { OpenLink(); }
};

TEST_P(TelegramErrorAnswerTest, ErrorTelegramGivesItsNumberAndLeavesTheAnswer) {
  const ErrorCase& c = std::get<1>(GetParam());
  peer.AcceptBlock(kALo).SendBlock(c.telegram);
  EXPECT_EQ(Transact(kALo, "T_OK"), c.result);
  ExpectScriptDone();
  EXPECT_EQ(answer, before) << "answer buffer written";
}

// Two lines times six cases give twelve tests. A kind other than 2 is read like kind 1, so kind 7
// still yields the number in byte 5.
INSTANTIATE_TEST_SUITE_P(
    Errors, TelegramErrorAnswerTest,
    ::testing::Combine(kBothLines, ::testing::Values(
        ErrorCase{"TErKind1", Concat({ToBytes("T_ER"), {1, 32}}), 32},
        ErrorCase{"TBdKind1", Concat({ToBytes("T_BD"), {1, 111}}), 111},
        ErrorCase{"UnknownKindReadsTheNumber", Concat({ToBytes("T_ER"), {7, 45}}), 45},
        // Error 0 would report success with a stale answer: a format error instead.
        ErrorCase{"ErrorNumberZero", Concat({ToBytes("T_ER"), {1, 0}}), kTelegramFormatError},
        ErrorCase{"NoKind", ToBytes("T_ER"), kTelegramFormatError},
        ErrorCase{"NoNumber", Concat({ToBytes("T_BD"), {1}}), kTelegramFormatError})),
    [](const auto& info) {
      // Yields names such as "WireTErKind1"; they must be unique and purely alphanumeric for
      // GoogleTest.
      return std::string(std::get<0>(info.param) == LineKind::kWire ? "Wire" : "ScriptedPort") +
             std::get<1>(info.param).name;
    });

TEST_P(TelegramTransactTest, ErrorTextIsConvertedAndKeptAsTheLastExtendedError) {
  // "Datei Ö" in ISO 8859-1 becomes 99h for Ö; Ü (DCh) stays.
  Bytes telegram = Concat({ToBytes("T_BD"), {2}, ToBytes("Datei \xD6 \xDC"), {0}});
  peer.AcceptBlock(kALo).SendBlock(telegram);
  EXPECT_EQ(Transact(kALo, "T_OK"), kResultControlText);
  EXPECT_EQ(LastExtendedErrorText(), "Datei \x99 \xDC");
  EXPECT_EQ(answer, before);
}

TEST_P(TelegramTransactTest, ErrorTextWithoutNulIsCutToTheTextBuffer) {
  // 4 + 1 + 1019 = 1024 bytes, the largest telegram that can be received. The text buffer also
  // holds 1019 bytes but needs one for the NUL, so 1018 letters remain.
  Bytes telegram = Concat({ToBytes("T_ER"), {2}, Bytes(1019, 'e')});
  peer.AcceptBlock(kALo).SendBlock(telegram);
  EXPECT_EQ(Transact(kALo, "T_OK"), kResultControlText);
  EXPECT_EQ(LastExtendedErrorText(), std::string(kExtendedErrorTextSize - 1, 'e'));
}

// With no expected code the error telegram is delivered raw and counts as success, so the caller
// must pass it to `ErrorTelegramResult` itself to learn of error 32.
TEST_P(TelegramTransactTest, AnyAnswerIsTakenWhenNoCodeIsExpectedEvenAnError) {
  Bytes telegram = Concat({ToBytes("T_ER"), {1, 32}});
  peer.AcceptBlock(kTOk).SendBlock(telegram);
  EXPECT_EQ(Transact(kTOk, ""), kResultOk);
  EXPECT_EQ(Answer(), telegram);
  EXPECT_EQ(ErrorTelegramResult(Answer()), 32);
}

// "S_DI" is neither the expected code, an error telegram nor an unsolicited message, so the caller
// gets it to judge for itself.
TEST_P(TelegramTransactTest, OtherTelegramIsUnexpectedAndDelivered) {
  Bytes telegram = ToBytes("S_DIxyz");
  peer.AcceptBlock(kALo).SendBlock(telegram);
  EXPECT_EQ(Transact(kALo, "T_OK"), kTelegramUnexpected);
  EXPECT_EQ(Answer(), telegram);
}

// Ten bytes meet a capacity of eight. The length stays at 9999 as well, so a caller must not read
// it after this result.
TEST_P(TelegramTransactTest, AnswerLongerThanTheCapacityIsTooLargeAndNotCopied) {
  peer.AcceptBlock(kALo).SendBlock(ToBytes("S_DI123456"));
  EXPECT_EQ(Transact(kALo, "S_DI", 8), kLinkBlockTooLarge);
  EXPECT_EQ(answer, before);
  EXPECT_EQ(answerLength, 9999u);
}

TEST_P(TelegramTransactTest, AnswerOfExactlyTheCapacityFits) {
  peer.AcceptBlock(kALo).SendBlock(ToBytes("S_DI1234"));
  EXPECT_EQ(Transact(kALo, "S_DI", 8), kResultOk);
  EXPECT_EQ(Answer(), ToBytes("S_DI1234"));
}

TEST_P(TelegramTransactTest, UnsolicitedTelegramBeforeTheAnswerIsRecordedAndSkipped) {
  peer.AcceptBlock(kALo).SendBlock(ToBytes("M_LB")).SendBlock(kTOk);
  EXPECT_EQ(Transact(kALo, "T_OK"), kResultOk);
  EXPECT_EQ(Answer(), kTOk);
  EXPECT_TRUE(TelegramLayer().unsolicited.logbookFlag);
  ExpectScriptDone();
}

// The M class alone is not enough to be skipped: a code missing from the unsolicited group ends
// the wait, even though the real answer might still follow.
TEST_P(TelegramTransactTest, UnknownMessageCodeBeforeTheAnswerEndsTheExchange) {
  peer.AcceptBlock(kALo).SendBlock(ToBytes("M_ZZ"));
  EXPECT_EQ(Transact(kALo, "T_OK"), kTelegramUnknown);
  ExpectScriptDone();
}

// Both sides send ENQ and the PC gives way, receiving the control's block first. A file block is
// no message that could be recorded and passed over, so the request is given up and "A_LO" never
// goes out.
TEST_P(TelegramTransactTest, CollisionWithAFileBlockEndsTheSend) {
  peer.Expect(kWireEnq).Send(kWireEnq).Expect(kWireReady)
      .Send(sim::EncodeBlock(ToBytes("S_FLdata"))).Expect(kWireBlockOk).Send(kWireEot);
  EXPECT_EQ(Transact(kALo, "T_OK"), kLinkCollision);
  ExpectScriptDone();
}

// The 17 makes the clearing visible. Once "X_OK" is recorded, the request starts again from its
// ENQ and the exchange ends as if nothing had come between.
TEST_P(TelegramTransactTest, CollisionWithXOkClearsThePendingMessageAndSendsAgain) {
  TelegramLayer().pendingMessage = 17;
  peer.Expect(kWireEnq).Send(kWireEnq).Expect(kWireReady).Send(sim::EncodeBlock(ToBytes("X_OK")))
      .Expect(kWireBlockOk).Send(kWireEot).AcceptBlock(kALo).SendBlock(kTOk);
  EXPECT_EQ(Transact(kALo, "T_OK"), kResultOk);
  EXPECT_EQ(TelegramLayer().pendingMessage, 0);
  ExpectScriptDone();
}

// The script leaves three ENQs unanswered, after which the link gives up and its own code passes
// through.
TEST_P(TelegramTransactTest, LinkFailureIsReturnedUnchanged) {
  peer.Expect(kWireEnq).Expect(kWireEnq).Expect(kWireEnq);
  EXPECT_EQ(Transact(kALo, "T_OK"), kLinkNoAnswer);
  ExpectScriptDone();
}

// The wait lasts longer than 20 * 18 = 360 ticks, about 20 seconds at the PC's 18.2 ticks a
// second. The exact setting is checked because the long-think test depends on it.
TEST_P(TelegramTransactTest, ControlSilentAfterTheRequestIsNoAnswerInTime) {
  peer.AcceptBlock(kALo);
  const uint64_t start = Ticks();
  EXPECT_EQ(Transact(kALo, "T_OK"), kLinkNoAnswer);
  EXPECT_GT(Ticks() - start, uint64_t{BlockLink().settings.answerTimeout});
  EXPECT_EQ(BlockLink().settings.answerTimeout, 20 * 18);
  ExpectScriptDone();
}

// Escape is already waiting when the exchange starts, so the delay measured here comes from the
// answer wait and not from a late key press.
TEST_P(TelegramTransactTest, EscapeEndsTheAnswerWaitOnlyAfterTenTicks) {
  peer.AcceptBlock(kALo);
  PressEscape();
  uint64_t start = Ticks();
  EXPECT_EQ(Transact(kALo, "T_OK"), kTelegramUserAbort);
  EXPECT_GT(Ticks(), start + 10) << "the keyboard is left alone for 10 ticks";
  ExpectScriptDone();
}

// The pause is 18 * 19 = 342 ticks, 18 short of the 360-tick limit.
TEST_P(TelegramTransactTest, AnswerAfterALongThinkIsStillTaken) {
  // A control may think long: an answer just inside the time-out is taken.
  peer.AcceptBlock(kALo).Pause(18 * 19).SendBlock(kTOk);
  EXPECT_EQ(Transact(kALo, "T_OK"), kResultOk);
  EXPECT_GE(Ticks(), 18u * 19u);
}

TEST_P(TelegramTransactTest, SendTbdPutsTheSixBytesOnTheWireAndWaitsForNothing) {
  peer.AcceptBlock({'T', '_', 'B', 'D', 0x01, 111});
  EXPECT_EQ(TelegramSendTBD(111), kResultOk);
  ExpectScriptDone();
}

// A plain send treats a collision as a request does: "X_ER" is recorded with its number from byte
// 5, 42, and then "T_FD" is sent again.
TEST_P(TelegramTransactTest, SendThroughACollisionWithAMessageSendsAgain) {
  peer.Expect(kWireEnq).Send(kWireEnq).Expect(kWireReady)
      .Send(sim::EncodeBlock(Concat({ToBytes("X_ER"), {1, 42}}))).Expect(kWireBlockOk)
      .Send(kWireEot).AcceptBlock(ToBytes("T_FD"));
  EXPECT_EQ(TelegramSend(ToBytes("T_FD")), kResultOk);
  EXPECT_EQ(TelegramLayer().pendingMessage, 42);
  ExpectScriptDone();
}

TEST_P(TelegramTransactTest, SendThroughACollisionWithAnotherBlockIsACollision) {
  // The control's ENQ is consumed by the send: its block follows the PC's DLE '0'.
  peer.Expect(kWireEnq).Send(kWireEnq).Expect(kWireReady).Send(sim::EncodeBlock(kTOk))
      .Expect(kWireBlockOk).Send(kWireEot);
  EXPECT_EQ(TelegramSend(ToBytes("T_FD")), kLinkCollision);
  ExpectScriptDone();
}

TEST_P(TelegramTransactTest, SwapsByteOrder) {
  EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
  EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
  EXPECT_EQ(SwapBytes32(SwapBytes32(0xCAFEF00Du)), 0xCAFEF00Du);
}

}  // namespace

namespace {

class TelegramDispatchTest : public ::testing::Test, private FreshRunState {
 protected:
  ResultCode Dispatch(const Bytes& telegram) { return TelegramDispatchUnsolicited(telegram); }
  UnsolicitedRecord& Record() { return TelegramLayer().unsolicited; }
};

// The masks add up byte by byte: 01h | 02h = 03h and 00h | 04h = 04h, while 80h from the first
// telegram survives the second.
TEST_F(TelegramDispatchTest, ChangeMaskIsOredAndFlagged) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_SC"), {0x01, 0x00, 0x80, 0x00}})), kResultOk);
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_SC"), {0x02, 0x00, 0x00, 0x04}})), kResultOk);
  EXPECT_EQ(Record().changeMask, (std::array<uint8_t, 4>{0x03, 0x00, 0x80, 0x04}));
  EXPECT_TRUE(Record().changeFlag);
}

TEST_F(TelegramDispatchTest, FlagsAndStatesOfTheSimpleMessages) {
  EXPECT_EQ(Dispatch(ToBytes("M_LB")), kResultOk);
  EXPECT_TRUE(Record().logbookFlag);
  EXPECT_EQ(Dispatch(ToBytes("M_DR")), kResultOk);
  EXPECT_EQ(Record().dncState, 6);
  // These three are accepted but must leave the change and value flags alone.
  for (const char* code : {"M_TC", "M_CR", "M_TT"}) {
    EXPECT_EQ(Dispatch(ToBytes(code)), kResultOk) << code;
  }
  EXPECT_FALSE(Record().changeFlag);
  EXPECT_FALSE(Record().reportedValueFlag);
}

// "M_RI" carries its value from byte 4, "X_PC" of kind 1 from byte 6. FFFFFFFEh is read as signed
// and gives -2.
TEST_F(TelegramDispatchTest, ReportedValuesAreBigEndian) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_RI"), {0x12, 0x34, 0x56, 0x78}})), kResultOk);
  EXPECT_EQ(Record().reportedValue, 0x12345678);
  EXPECT_TRUE(Record().reportedValueFlag);
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_PC"), {1, 0, 0xFF, 0xFF, 0xFF, 0xFE}})), kResultOk);
  EXPECT_EQ(Record().reportedValue, -2);
}

// The second text has 300 letters and no NUL; it is cut to 127 so that the 128-byte buffer keeps
// its terminator.
TEST_F(TelegramDispatchTest, PcTextIsKeptUpTo127Characters) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_PC"), {0}, ToBytes("HELLO"), {0}})), kResultOk);
  EXPECT_EQ(std::string(Record().reportedText.data()), "HELLO");
  EXPECT_TRUE(Record().reportedTextFlag);
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_PC"), {0}, Bytes(300, 'x')})), kResultOk);
  EXPECT_EQ(std::string(Record().reportedText.data()), std::string(127, 'x'));
}

TEST_F(TelegramDispatchTest, PendingMessageFollowsXOkAndXEr) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_ER"), {1, 42}})), kResultOk);
  EXPECT_EQ(TelegramLayer().pendingMessage, 42);
  EXPECT_EQ(Dispatch(ToBytes("X_OK")), kResultOk);
  EXPECT_EQ(TelegramLayer().pendingMessage, 0);
  // Set by hand, as "X_OK" has just left a 0 that would hide a reset doing nothing.
  TelegramLayer().pendingMessage = 9;
  ResetPendingMessage();
  EXPECT_EQ(TelegramLayer().pendingMessage, 0);
}

// Without an area the data is dropped, yet the result is still success. The stored length leaves
// out the code: 7 - 4 = 3.
TEST_F(TelegramDispatchTest, TextDataGoesToTheRegisteredAreaOnly) {
  EXPECT_EQ(Dispatch(ToBytes("M_TDdropped")), kResultOk);
  TelegramDataArea area;
  RegisterTelegramDataArea(&area);
  EXPECT_EQ(Dispatch(ToBytes("M_TDabc")), kResultOk);
  EXPECT_EQ(area.length, 3u);
  EXPECT_EQ(std::string(area.data.begin(), area.data.begin() + 3), "abc");
  // The area is a local variable, so the registration has to end before it goes out of scope.
  RegisterTelegramDataArea(nullptr);
}

// "T_OK" is a real code outside the group; "MX" and "" are too short to hold a code at all.
TEST_F(TelegramDispatchTest, CodesOutsideTheMessageGroupAreUnknown) {
  for (const char* code : {"M_ZZ", "X_XX", "T_OK", "MX", ""}) {
    EXPECT_EQ(Dispatch(ToBytes(code)), kTelegramUnknown) << code;
  }
}

// Missing bytes count as zeros at the end, so 01h 02h becomes 01020000h and not 0102h. "X_ER"
// without a number therefore clears the pending message like "X_OK", and "X_PC" without a kind is
// taken as an empty text.
TEST_F(TelegramDispatchTest, ShortMessagesReadMissingFieldsAsZero) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_SC"), {0x01}})), kResultOk);
  EXPECT_EQ(Record().changeMask, (std::array<uint8_t, 4>{0x01, 0, 0, 0}));
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_RI"), {0x01, 0x02}})), kResultOk);
  EXPECT_EQ(Record().reportedValue, 0x01020000);
  TelegramLayer().pendingMessage = 5;
  EXPECT_EQ(Dispatch(ToBytes("X_ER")), kResultOk);
  EXPECT_EQ(TelegramLayer().pendingMessage, 0);
  EXPECT_EQ(Dispatch(ToBytes("X_PC")), kResultOk);
  EXPECT_EQ(std::string(Record().reportedText.data()), "");
}

TEST_F(TelegramDispatchTest, MaxTelegramLengthStartsAt256) {
  EXPECT_EQ(MaxTelegramLength(), 256);
  SetMaxTelegramLength(1024);
  EXPECT_EQ(MaxTelegramLength(), 1024);
}

}  // namespace

}  // namespace zz::testing
