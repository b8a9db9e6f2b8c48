/*
 * Checks the lenient readers of value lines on literal input: medium numbers, action keywords and
 * the wait time with its default.
 */
#include "pcfiles/list_file_texts.h"

#include <gtest/gtest.h>

namespace zz::list_file {
namespace {

TEST(ListValueLines, ReadMediumNumbersAsTheReadersDo) {
  EXPECT_EQ(MediumNumberOfLine("Disk #12"), 12u);
  EXPECT_EQ(MediumNumberOfLine("Disk # 3"), 3u);
  EXPECT_EQ(MediumNumberOfLine("Disk 3"), 0u);
}

TEST(ListValueLines, ReadActionLinesIgnoringCase) {
  EXPECT_TRUE(IsActionLine("reset", kActionReset));
  EXPECT_TRUE(IsActionLine("RESET now", kActionReset));
  EXPECT_FALSE(IsActionLine("RESE", kActionReset));
  EXPECT_TRUE(IsActionLine("WaitAfterReset 45", kActionWaitAfterReset));
  // The last case pins the skipped separator: in "WAITAFTERRESET45" the 4 at index 14 is passed
  // over and only the 5 is read.
  struct Case {
    const char* line;
    uint16_t seconds;
  } cases[] = {
      {"WAITAFTERRESET 45", 45}, {"waitafterreset=45", 45}, {"WAITAFTERRESET   9", 9},
      {"WAITAFTERRESET 0", 60},  {"WAITAFTERRESET", 60},    {"WAITAFTERRESET x", 60},
      {"WAITAFTERRESET45", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(WaitAfterResetSeconds(c.line), c.seconds) << c.line;
}

}  // namespace
}  // namespace zz::list_file
