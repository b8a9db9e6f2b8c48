/*
 * Pins down the contents of the telegram code table and both ways of looking a code up. The first
 * tests walk the whole table for its size, its uniqueness, its numbers and the order of its
 * groups. The later ones go through the two lookups: by text over all codes, and by the leading
 * bytes of a telegram over the unsolicited group alone. The expected values are written out here,
 * so a changed row or a moved entry shows up as a failure.
 */
#include "link/telegram_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zz {
namespace {

TEST(TelegramCodesTest, HoldsEightyTwoUniqueCodesNumberedWithoutFortyOneFortySevenFifty) {
  std::span<const TelegramCode> codes = TelegramCodes();
  ASSERT_EQ(codes.size(), kTelegramCodeCount);
  std::set<uint16_t> numbers;
  std::set<std::string> texts;
  for (const TelegramCode& c : codes) {
    numbers.insert(c.number);
    texts.insert(std::string(c.code()));
    // Each text fills exactly four characters, since `code()` takes four without looking for the
    // NUL.
    EXPECT_EQ(c.text[4], '\0');
    EXPECT_EQ(c.text[1], '_') << c.text;
  }
  EXPECT_EQ(texts.size(), 82u);
  std::set<uint16_t> expected;
  for (uint16_t n = 0; n <= 84; ++n) {
    // 0 to 84 are 85 numbers; without these three gaps 82 remain, one for each code.
    if (n != 41 && n != 47 && n != 50) expected.insert(n);
  }
  EXPECT_EQ(numbers, expected);
}

TEST(TelegramCodesTest, GroupsByClassLetterInStoredOrder) {
  std::string letters;
  for (const TelegramCode& c : TelegramCodes()) {
    // X codes are stored among the M codes ("X_PC" stands between "M_DR" and "M_RI"), so both
    // count as one group. A letter is added only when the group changes, so a group split in two
    // would put its letter in the result twice.
    char group = c.text[0] == 'X' ? 'M' : c.text[0];
    if (letters.empty() || letters.back() != group) letters += group;
  }
  EXPECT_EQ(letters, "ATRSCM");
  // Spot checks of the stored order inside groups.
  std::span<const TelegramCode> codes = TelegramCodes();
  EXPECT_EQ(codes[2].code(), "T_OK");
  EXPECT_EQ(codes[6].code(), "R_VR");
  EXPECT_EQ(codes[8].code(), "R_DI");
  EXPECT_EQ(codes[29].code(), "R_TB");
  EXPECT_EQ(codes[30].code(), "S_VR");
  EXPECT_EQ(codes[51].code(), "C_ST");
  EXPECT_EQ(codes[81].code(), "M_TD");
}

TEST(TelegramCodesTest, NumbersFollowTheNumberedTable) {
  struct Case {
    const char* code;
    uint16_t number;
  };
  for (Case c : {Case{"A_LG", 0}, Case{"A_LO", 1}, Case{"R_VR", 2}, Case{"R_FL", 13},
                 Case{"R_TB", 25}, Case{"S_FL", 36}, Case{"S_FO", 40}, Case{"S_SS", 42},
                 Case{"S_TB", 48}, Case{"C_ST", 49}, Case{"C_SM", 51}, Case{"C_TC", 69},
                 Case{"M_SC", 70}, Case{"X_PC", 78}, Case{"T_OK", 81}, Case{"T_WT", 84}}) {
    EXPECT_EQ(TelegramCodeNumber(c.code), c.number) << c.code;
  }
  // The match is exact: three characters or lower-case letters find nothing.
  for (const char* absent : {"T_FD", "C_CC", "", "R_F", "r_fl"}) {
    EXPECT_FALSE(TelegramCodeNumber(absent)) << absent;
  }
}

TEST(TelegramCodesTest, UnsolicitedLookupFindsOnlyTheMAndXGroup) {
  const std::string order[] = {"M_SC", "M_LB", "M_TC", "M_CR", "M_DR", "X_PC",
                               "X_OK", "X_ER", "M_RI", "M_TT", "M_TD"};
  const uint16_t numbers[] = {kCodeMsc, kCodeMlb, kCodeMtc, kCodeMcr, kCodeMdr, kCodeXpc,
                              kCodeXok, kCodeXer, kCodeMri, kCodeMtt, kCodeMtd};
  std::span<const TelegramCode> group = UnsolicitedTelegramCodes();
  ASSERT_EQ(group.size(), kUnsolicitedCodeCount);
  for (size_t i = 0; i < group.size(); ++i) {
    EXPECT_EQ(group[i].code(), order[i]);
    EXPECT_EQ(group[i].number, numbers[i]);
    // The two extra bytes stand for telegram data and must not disturb the lookup, which goes by
    // the first four bytes.
    std::string telegram = order[i] + std::string("\x01\x02", 2);
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(telegram.data()), telegram.size());
    EXPECT_EQ(FindUnsolicitedCode(bytes), numbers[i]);
  }
  auto find = [](std::string_view s) {
    return FindUnsolicitedCode(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  };
  EXPECT_FALSE(find("M_XX"));  // an M code outside the table
  EXPECT_FALSE(find("T_OK"));  // in the table, but not unsolicited
  EXPECT_FALSE(find("M_S"));   // too short
  EXPECT_FALSE(find(""));
}

}  // namespace
}  // namespace zz
