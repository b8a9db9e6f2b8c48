/*
 * Runs ReadControlDirectory against scripted telegram exchanges and checks the order of the list,
 * the counters, the result codes and the T_BD sent when a listing is broken off. A case lines up
 * the requests it expects, with the control's answers built from raw record bytes, and only then
 * makes the call that works through them. The script therefore has to stand before the call. The
 * last case needs no link and checks the conversion of time stamps alone.
 */
#include "services/control_directory.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/telegram.h"
#include "services/login_telegrams.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

// Most significant byte first, as ReadBigEndian32 reads it; the cast keeps the low eight bits of
// each shift, so 412 (19Ch) becomes 00 00 01 9C.
std::string U32(uint32_t v) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift);
  return s;
}

// The stamp goes out before the attributes, although the parameters come the other way round. The
// 12 fixed bytes, the name and its NUL make 16 bytes for "A.H".
std::string Record(std::string_view name, uint32_t size, uint32_t attributes = 0,
                   uint32_t stamp = 0) {
  return U32(size) + U32(stamp) + U32(attributes) + std::string(name) + '\0';
}

// GoogleTest builds a new fixture for each case, so the list and both counters start empty, which
// matters because ReadControlDirectory adds to what they hold.
class ControlDirectoryTest : public ServicesTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const ControlDirectoryEntry& entry : list) names.push_back(entry.name);
    return names;
  }
  ControlDirectoryList list;
  uint16_t count = 0;
  uint32_t total = 0;
};
ZZ_ON_BOTH_LINES(ControlDirectoryTest);

TEST_P(ControlDirectoryTest, BlocksAreReadUntilTheEndAndSortedByName) {
  Exchange(Telegram("R_DR"), Telegram("S_DR", Record(".", 0, 0x10) + Record("B.H", 412) +
                                                  Record("PROG", 0, 0x10)))
      .Exchange(Telegram("T_OK"), Telegram("S_DR", Record("A.H", 7) + Record("..", 0, 0x10) +
                                                       Record("a.h", 3)))
      .Exchange(Telegram("T_OK"), Telegram("T_FD"));
  ASSERT_EQ(ReadControlDirectory(list, count, total), kResultOk);
  // Byte order, not dictionary order: '.' (2Eh) sorts before the capitals and 'a' (61h) after
  // them.
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "A.H", "B.H", "PROG", "a.h"}));
  EXPECT_EQ(count, 6);  // "." is counted though not kept
  // The sum runs across both blocks: 412 + 7 + 3, the other records having size 0.
  EXPECT_EQ(total, 422u);
  EXPECT_EQ(list.begin()->attributes, 0x10u);
  ExpectScriptDone();
}

TEST_P(ControlDirectoryTest, RequestCarriesTheExtraByteForLargeBlockControls) {
  Program().controlFeatureFlags = kFeatureLargeBlocks;
  Exchange(Telegram("R_DR", std::string_view("\x01", 1)), Telegram("T_FD"));
  // Values other than zero show that a T_FD as the first answer returns before the counters are
  // written.
  count = 9, total = 99;
  ASSERT_EQ(ReadControlDirectory(list, count, total), kResultOk);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(count, 9);  // an empty directory leaves them
  EXPECT_EQ(total, 99u);
  ExpectScriptDone();
}

// lower_bound finds the first stored X and each new one goes in front of it: 1, then 2 1, then 3 2
// 1.
TEST_P(ControlDirectoryTest, EqualNamesEndUpInReverseArrivalOrder) {
  Exchange(Telegram("R_DR"), Telegram("S_DR", Record("X", 1) + Record("X", 2) + Record("X", 3)))
      .Exchange(Telegram("T_OK"), Telegram("T_FD"));
  ASSERT_EQ(ReadControlDirectory(list, count, total), kResultOk);
  std::vector<uint32_t> sizes;
  for (const ControlDirectoryEntry& entry : list) sizes.push_back(entry.size);
  EXPECT_EQ(sizes, (std::vector<uint32_t>{3, 2, 1}));
}

TEST_P(ControlDirectoryTest, ErrorInsteadOfTheNextBlockEndsTheListing) {
  Exchange(Telegram("R_DR"), Telegram("S_DR", Record("A.H", 7)))
      .Exchange(Telegram("T_OK"), Telegram("T_ER", "\x01\x2D"));
  EXPECT_EQ(ReadControlDirectory(list, count, total), 45);
  // The record of the first block was parsed, but the working count is copied out only after T_FD.
  EXPECT_EQ(count, 0);
  ExpectScriptDone();
}

TEST_P(ControlDirectoryTest, FirstAnswerErrorIsReturned) {
  Exchange(Telegram("R_DR"), Telegram("T_ER", "\x01\x37"));
  // 37h is 55. No block was taken yet, so the error is passed on without a T_BD.
  EXPECT_EQ(ReadControlDirectory(list, count, total), 55);
  ExpectScriptDone();
}

// A byte lost on the line (a 00h leaves the check byte as it was) leaves records that
// do not end at the block's end: damaged, so worth asking again, not the control's error.
TEST_P(ControlDirectoryTest, RecordsNotEndingAtTheBlockEndAreADamagedBlock) {
  // Without its last byte this record has 15 bytes: the fixed part and the name are whole, but the
  // search for the NUL runs to the end of the block.
  const std::string second = Record("B.H", 9);
  // In the first case 10 bytes follow the good record, too few for the 12 of the fixed part.
  const std::string cases[] = {
      Record("A.H", 7) + U32(1) + U32(0) + std::string("\x00\x00", 2),  // fixed part cut
      Record("A.H", 7) + second.substr(0, second.size() - 1),           // last NUL lost
  };
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged.size());
    // A list of its own for each case, since the entry read before the damage stays and would make
    // the size 2 in the second round.
    ControlDirectoryList fresh;
    Exchange(Telegram("R_DR"), Telegram("S_DR", damaged))
        .Accept(Telegram("T_BD", std::string_view("\x01\x14", 2)));
    EXPECT_EQ(ReadControlDirectory(fresh, count, total), kResultFetchIncomplete);
    EXPECT_TRUE(IsLinkFailure(kResultFetchIncomplete));
    EXPECT_EQ(fresh.size(), 1u);  // what was read stays
    ExpectScriptDone();
  }
}

// After T_OK any telegram is let through, so it is the name check at the head of the loop that
// refuses S_FL. The control is told 20 (14h), the caller gets kTelegramUnexpected.
TEST_P(ControlDirectoryTest, OtherTelegramInPlaceOfABlockIsRefused) {
  Exchange(Telegram("R_DR"), Telegram("S_DR", Record("A.H", 7)))
      .Exchange(Telegram("T_OK"), Telegram("S_FL", "data"))
      .Accept(Telegram("T_BD", std::string_view("\x01\x14", 2)));
  EXPECT_EQ(ReadControlDirectory(list, count, total), kTelegramUnexpected);
  ExpectScriptDone();
}

// Escape is looked at only once the records of a block are in the list, so the request and its
// answer still pass before T_BD carries 111 (6Fh).
TEST_P(ControlDirectoryTest, EscapeAfterABlockBreaksOffWithAborted) {
  Exchange(Telegram("R_DR"), Telegram("S_DR", Record("A.H", 7)))
      .Accept(Telegram("T_BD", std::string_view("\x01\x6F", 2)));
  PressEscape();
  EXPECT_EQ(ReadControlDirectory(list, count, total), kResultAborted);
  ExpectScriptDone();
}

// 960818602 is day 11120 and second 50602, which is 14:03:22, and the 22 seconds are stored as 11.
// The stamp 86399 still lies in 1970: only its year is raised to 1980, while month, day and time
// stay.
TEST(DosDateTime, TimeStampsBecomeDosDateAndTime) {
  struct Case {
    uint32_t stamp;
    uint16_t date, time;
  } cases[] = {
      {0, 0, 0},
      {315532800, (0 << 9) | (1 << 5) | 1, 0},                              // 1980-01-01
      {960818602, (20 << 9) | (6 << 5) | 12, (14 << 11) | (3 << 5) | 11},   // 2000-06-12 14:03:22
      {951782400, (20 << 9) | (2 << 5) | 29, 0},                             // 2000-02-29
      {86399, (0 << 9) | (1 << 5) | 1, (23 << 11) | (59 << 5) | 29},        // before 1980
  };
  for (const Case& c : cases) {
    // Starting from 1 makes sure that an expected 0 was written by the function.
    uint16_t date = 1, time = 1;
    DosDateTimeOf(c.stamp, date, time);
    EXPECT_EQ(date, c.date) << c.stamp;
    EXPECT_EQ(time, c.time) << c.stamp;
  }
}

}  // namespace
}  // namespace zz::testing
