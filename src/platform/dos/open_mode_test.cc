/*
 * Checks ParseOpenMode with tables: strings it accepts, with the flags expected of each, and
 * strings it must refuse.
 */
#include "platform/dos/open_mode.h"

#include <gtest/gtest.h>

namespace zz::dos {
namespace {

TEST(OpenMode, ParsesRuntimeModeStrings) {
  struct Case {
    const char* mode;
    bool read, write, append, create, truncate, text;
  };
  // The values follow the order of the fields in Case. Text is true without t or b, and a plus
  // adds only the other direction: r+b still neither creates nor truncates.
  const Case cases[] = {
      {"r", true, false, false, false, false, true},
      {"rt", true, false, false, false, false, true},
      {"rb", true, false, false, false, false, false},
      {"r+b", true, true, false, false, false, false},
      {"rb+", true, true, false, false, false, false},
      {"w", false, true, false, true, true, true},
      {"wt", false, true, false, true, true, true},
      {"w+", true, true, false, true, true, true},
      {"at", false, true, true, true, false, true},
      {"ab", false, true, true, true, false, false},
      {"a+", true, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    std::optional<OpenMode> mode = ParseOpenMode(c.mode);
    ASSERT_TRUE(mode) << c.mode;
    EXPECT_EQ(mode->read, c.read) << c.mode;
    EXPECT_EQ(mode->write, c.write) << c.mode;
    EXPECT_EQ(mode->append, c.append) << c.mode;
    EXPECT_EQ(mode->create, c.create) << c.mode;
    EXPECT_EQ(mode->truncate, c.truncate) << c.mode;
    EXPECT_EQ(mode->text, c.text) << c.mode;
  }
}

TEST(OpenMode, RejectsMalformedStrings) {
  // Refused at the first character: the empty string, x, +, tb and bw. Refused later: a second
  // kind in rtb and rbb, a second plus in r++, and the unknown x in wx.
  for (const char* mode : {"", "x", "+", "tb", "rtb", "r++", "wx", "bw", "rbb"}) {
    EXPECT_FALSE(ParseOpenMode(mode)) << mode;
  }
}

}  // namespace
}  // namespace zz::dos
