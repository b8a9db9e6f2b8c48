/*
 * Feeds single unsolicited telegrams straight into the dispatch, with no link opened, and reads
 * back what they leave in the telegram layer's state. Each telegram is built as a four-letter code
 * followed by raw field bytes. Several tests send a second telegram to show whether it adds to the
 * first or replaces it, so the order of the calls matters within a test.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/testing/fresh_run_state.h"
#include "link/testing/scripted_peer.h"
#include "link/telegram.h"
#include "link/telegram_state.h"

namespace zz::testing {
namespace {

// The tests count on the state starting at its defaults, for example with the flags clear and no
// data area registered.
class TelegramDispatchTest : public ::testing::Test, private FreshRunState {
 protected:
  ResultCode Dispatch(const Bytes& telegram) { return TelegramDispatchUnsolicited(telegram); }
  UnsolicitedRecord& Record() { return TelegramLayer().unsolicited; }
};

TEST_F(TelegramDispatchTest, ChangeMaskIsOredAndFlagged) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_SC"), {0x01, 0x00, 0x80, 0x00}})), kResultOk);
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_SC"), {0x02, 0x00, 0x00, 0x04}})), kResultOk);
  // Byte by byte: 01h | 02h = 03h, and 80h and 04h each survive from one telegram only.
  EXPECT_EQ(Record().changeMask, (std::array<uint8_t, 4>{0x03, 0x00, 0x80, 0x04}));
  EXPECT_TRUE(Record().changeFlag);
}

TEST_F(TelegramDispatchTest, FlagsAndStatesOfTheSimpleMessages) {
  EXPECT_EQ(Dispatch(ToBytes("M_LB")), kResultOk);
  EXPECT_TRUE(Record().logbookFlag);
  EXPECT_EQ(Dispatch(ToBytes("M_DR")), kResultOk);
  EXPECT_EQ(Record().dncState, 6);
  // These codes are accepted but record nothing, as the flags checked below confirm.
  for (const char* code : {"M_TC", "M_CR", "M_TT"}) {
    EXPECT_EQ(Dispatch(ToBytes(code)), kResultOk) << code;
  }
  EXPECT_FALSE(Record().changeFlag);
  EXPECT_FALSE(Record().reportedValueFlag);
}

TEST_F(TelegramDispatchTest, ReportedValuesAreBigEndian) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_RI"), {0x12, 0x34, 0x56, 0x78}})), kResultOk);
  EXPECT_EQ(Record().reportedValue, 0x12345678);
  EXPECT_TRUE(Record().reportedValueFlag);
  // Kind 1, then a byte the dispatch skips, then the value: FFFFFFFEh is -2 as a signed number.
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_PC"), {1, 0, 0xFF, 0xFF, 0xFF, 0xFE}})), kResultOk);
  EXPECT_EQ(Record().reportedValue, -2);
}

TEST_F(TelegramDispatchTest, PcTextIsKeptUpTo127Characters) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_PC"), {0}, ToBytes("HELLO"), {0}})), kResultOk);
  EXPECT_EQ(std::string(Record().reportedText.data()), "HELLO");
  EXPECT_TRUE(Record().reportedTextFlag);
  // Of 300 characters without a NUL, 127 are kept, and the 128th place of the buffer holds the
  // NUL. The longer text replaces "HELLO".
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_PC"), {0}, Bytes(300, 'x')})), kResultOk);
  EXPECT_EQ(std::string(Record().reportedText.data()), std::string(127, 'x'));
}

TEST_F(TelegramDispatchTest, PendingMessageFollowsXOkAndXEr) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("X_ER"), {1, 42}})), kResultOk);
  EXPECT_EQ(TelegramLayer().pendingMessage, 42);
  EXPECT_EQ(Dispatch(ToBytes("X_OK")), kResultOk);
  EXPECT_EQ(TelegramLayer().pendingMessage, 0);
  TelegramLayer().pendingMessage = 9;
  ResetPendingMessage();
  EXPECT_EQ(TelegramLayer().pendingMessage, 0);
}

TEST_F(TelegramDispatchTest, TextDataGoesToTheRegisteredAreaOnly) {
  // With no area registered the telegram still counts as handled; its data is dropped.
  EXPECT_EQ(Dispatch(ToBytes("M_TDdropped")), kResultOk);
  TelegramDataArea area;
  RegisterTelegramDataArea(&area);
  EXPECT_EQ(Dispatch(ToBytes("M_TDabc")), kResultOk);
  EXPECT_EQ(area.length, 3u);
  EXPECT_EQ(std::string(area.data.begin(), area.data.begin() + 3), "abc");
  // The area is local to the test, so the state must let go of its pointer before the test ends.
  RegisterTelegramDataArea(nullptr);
}

TEST_F(TelegramDispatchTest, CodesOutsideTheMessageGroupAreUnknown) {
  // The last two are shorter than a code; "T_OK" is a valid code but not an unsolicited one.
  for (const char* code : {"M_ZZ", "X_XX", "T_OK", "MX", ""}) {
    EXPECT_EQ(Dispatch(ToBytes(code)), kTelegramUnknown) << code;
  }
}

TEST_F(TelegramDispatchTest, ShortMessagesReadMissingFieldsAsZero) {
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_SC"), {0x01}})), kResultOk);
  EXPECT_EQ(Record().changeMask, (std::array<uint8_t, 4>{0x01, 0, 0, 0}));
  EXPECT_EQ(Dispatch(Concat({ToBytes("M_RI"), {0x01, 0x02}})), kResultOk);
  EXPECT_EQ(Record().reportedValue, 0x01020000);
  // Starting from 5 shows that the 0 below was written by the short "X_ER" and was not just the
  // default.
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
