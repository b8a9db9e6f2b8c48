/*
 * Checks the string helpers for path shortening and extensions, which need neither screen nor
 * program state. The shortening cases cover text that fits, a cut at a backslash and a cut at a
 * plain character. The extension cases run two functions over one table.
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
  // The cut is 35 - 34 + 3 + 3 = 7, so the backslash at 4 is passed over and the one at 7 starts
  // the tail: 6 + 28 = 34 characters.
  EXPECT_EQ(ShortenPath(longer, 34), "QMX...\\CDEFGHIJ\\KLMNOPQRST\\UVWX.NC");
  const std::string atSeven = "QMX:\\AB\\CDEFGHIJKLMNOPQRSTUVWX.NCXY";  // '\' at 7 itself
  ASSERT_EQ(atSeven.size(), 35u);
  EXPECT_EQ(ShortenPath(atSeven, 34), "QMX...\\CDEFGHIJKLMNOPQRSTUVWX.NCXY");
}

TEST(ShortenPath, ResultNeverExceedsTheWidth) {
  for (size_t length = 30; length < 120; ++length) {
    std::string text;
    // Backslashes at 4, 11, 18 and so on vary the distance from the cut to the next boundary. At
    // length 39 the cut is 11, itself a backslash, and the result fills all 34.
    for (size_t i = 0; i < length; ++i) text += (i % 7 == 4) ? '\\' : 'A';
    EXPECT_LE(ShortenPath(text, 34).size(), 34u) << length;
  }
}

TEST(ShortenPath, WithoutABackslashToCutAtTheLastCharactersAreKept) {
  std::string text = "C:\\" + std::string(20, 'A') + std::string(20, 'B');
  // 43 characters put the cut at 15, past the only backslash at 2, so the last 28 remain.
  EXPECT_EQ(ShortenPath(text, 34), "C:\\..." + std::string(8, 'A') + std::string(20, 'B'));
  // Width 4 cannot hold head and ellipsis (6), so the text is simply truncated.
  EXPECT_EQ(ShortenPath("ABCDEFGH", 4), "ABCD");
}

// A dot counts only in the last component, so the one in BACK.UP is ignored. A trailing dot
// already is an extension: it gets replaced, and it keeps the default away.
TEST(FileNameExtensions, ReplaceAndDefault) {
  struct Case {
    const char* name;
    const char* replaced;
    const char* defaulted;
  } cases[] = {
      {"B00.BCK", "B00.LST", "B00.BCK"},
      {"B00", "B00.LST", "B00.LST"},
      {"C:\\BACKUP\\B00.BCK", "C:\\BACKUP\\B00.LST", "C:\\BACKUP\\B00.BCK"},
      {"C:\\BACK.UP\\B00", "C:\\BACK.UP\\B00.LST", "C:\\BACK.UP\\B00.LST"},
      {"..\\B00", "..\\B00.LST", "..\\B00.LST"},
      {"A:B00.X", "A:B00.LST", "A:B00.X"},
      {"/home/me/b00.bck", "/home/me/b00.LST", "/home/me/b00.bck"},
      {"B00.", "B00.LST", "B00."},
      {"", ".LST", ".LST"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceExtension(c.name, ".LST"), c.replaced) << c.name;
    EXPECT_EQ(AddDefaultExtension(c.name, ".LST"), c.defaulted) << c.name;
  }
}

}  // namespace
}  // namespace zz
