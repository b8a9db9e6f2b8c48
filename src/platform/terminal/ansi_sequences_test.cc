#include "platform/terminal/ansi_sequences.h"

#include <gtest/gtest.h>

namespace zz::terminal {
namespace {

TEST(AnsiSequences, PcAttributesMapToSgr) {
  EXPECT_EQ(SgrForAttribute(0xF1), "\x1b[0;5;34;47m");  // blinking blue on light grey
  EXPECT_EQ(SgrForAttribute(0xCF), "\x1b[0;5;97;41m");  // blinking bright white on red
  EXPECT_EQ(SgrForAttribute(0x17), "\x1b[0;37;44m");    // light grey on blue
  EXPECT_EQ(SgrForAttribute(0x4E), "\x1b[0;93;41m");    // yellow on red
  EXPECT_EQ(SgrForAttribute(0x08), "\x1b[0;90;40m");    // dark grey
  EXPECT_EQ(SgrForAttribute(0x07), "\x1b[0m");          // the terminal's own colours
}

TEST(AnsiSequences, CursorPositionIsRowThenColumn) {
  EXPECT_EQ(CursorTo(18, 4), "\x1b[4;18H");
}

TEST(AnsiSequences, CursorReportIsFoundBehindTypedAheadKeys) {
  ASSERT_TRUE(ParseCursorReport("\x1b[12;5R").has_value());
  EXPECT_EQ(ParseCursorReport("\x1b[12;5R")->row, 12);
  EXPECT_EQ(ParseCursorReport("\x1b[12;5R")->column, 5);
  auto behind = ParseCursorReport("w\x1b[A\x1b[3;40R");
  ASSERT_TRUE(behind.has_value());
  EXPECT_EQ(behind->row, 3);
  EXPECT_EQ(behind->column, 40);
}

TEST(AnsiSequences, MalformedCursorReportsAreRefused) {
  for (const char* text : {"", "\x1b[12;5", "\x1b[;5R", "\x1b[12R", "\x1b[0;0R", "\x1b[12;R",
                           "\x1b[123456;1R"}) {
    EXPECT_FALSE(ParseCursorReport(text).has_value()) << testing::PrintToString(std::string(text));
  }
}

}  // namespace
}  // namespace zz::terminal
