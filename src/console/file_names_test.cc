/*
 * Pins how ShortenPath fits a path into a given width, mostly the 34 of the window fields:
 * unchanged, cut at a backslash, or cut anywhere.
 */
#include <gtest/gtest.h>

#include "console/file_names.h"


namespace zz {
namespace {

TEST(ShortenPath, KeepsTheHeadAndTheTailFromABackslash) {
  const std::string exact = "QMX:\\ABCDEFGHIJ\\KLMNOPQRST\\UVWX.NC";  // 34
  ASSERT_EQ(exact.size(), 34u);
  EXPECT_EQ(ShortenPath(exact, 34), exact);
  // 35 characters: the tail starts at the first backslash at or after position 7.
  const std::string longer = "QMX:\\AB\\CDEFGHIJ\\KLMNOPQRST\\UVWX.NC";
  ASSERT_EQ(longer.size(), 35u);
  // The search starts at 35 - 34 + 6 = 7, past the backslash at 4. Head and dots take 6, the tail
  // 28: 34 in all.
  EXPECT_EQ(ShortenPath(longer, 34), "QMX...\\CDEFGHIJ\\KLMNOPQRST\\UVWX.NC");
  const std::string atSeven = "QMX:\\AB\\CDEFGHIJKLMNOPQRSTUVWX.NCXY";  // '\' at 7 itself
  ASSERT_EQ(atSeven.size(), 35u);
  EXPECT_EQ(ShortenPath(atSeven, 34), "QMX...\\CDEFGHIJKLMNOPQRSTUVWX.NCXY");
}

TEST(ShortenPath, ResultNeverExceedsTheWidth) {
  for (size_t length = 30; length < 120; ++length) {
    std::string text;
    // Backslashes at 4, 11, 18 and so on vary the distance from cut to boundary.
    for (size_t i = 0; i < length; ++i) text += (i % 7 == 4) ? '\\' : 'A';
    EXPECT_LE(ShortenPath(text, 34).size(), 34u) << length;
  }
}

TEST(ShortenPath, WithoutABackslashToCutAtTheLastCharactersAreKept) {
  std::string text = "C:\\" + std::string(20, 'A') + std::string(20, 'B');
  // 43 characters put the cut at 15, leaving 8 A and 20 B.
  EXPECT_EQ(ShortenPath(text, 34), "C:\\..." + std::string(8, 'A') + std::string(20, 'B'));
  // Width 4 cannot hold head and dots, so the text is just truncated.
  EXPECT_EQ(ShortenPath("ABCDEFGH", 4), "ABCD");
}

}  // namespace
}  // namespace zz
