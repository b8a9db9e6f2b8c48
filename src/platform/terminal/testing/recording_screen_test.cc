/*
 * Checks the recording screen in both modes: raw bytes without a window, and cells, attributes and
 * a cursor with one.
 */
#include "platform/terminal/testing/recording_screen.h"

#include <gtest/gtest.h>

namespace zz::terminal {
namespace {

TEST(RecordingScreen, LineOutputIsKeptOutsideAWindow) {
  RecordingScreen screen;
  screen.Write("abc\n");
  screen.MoveTo(5, 5);  // no window: no effect
  screen.WriteAttributed("d");
  EXPECT_EQ(screen.LineOutput(), "abc\nd");
  EXPECT_FALSE(screen.WindowOpen());
}

TEST(RecordingScreen, PlainWritesKeepTheColoursOfTheCells) {
  RecordingScreen screen;
  screen.OpenWindow(51, 15);
  screen.SetAttribute(0x17);
  screen.MoveTo(1, 15);
  screen.WriteAttributed("-----");
  screen.MoveTo(2, 15);
  screen.Write("ab");
  const CellGrid& grid = screen.Grid();
  EXPECT_EQ(grid.Text(1, 15, 5), "-ab--");
  EXPECT_EQ(grid.AttributeAt(2, 15), 0x17);
  // Column 6 is one past the five attributed cells, so it still has the default colours.
  EXPECT_EQ(grid.AttributeAt(6, 15), kDefaultAttribute);
  EXPECT_EQ(screen.CursorColumn(), 4);
}

TEST(RecordingScreen, TextPastTheScreenEdgeIsCutAndLineBreaksGoToTheNextRow) {
  RecordingScreen screen;
  screen.OpenWindow(51, 2);
  screen.MoveTo(78, 1);
  screen.Write("xyz\nq");
  // The letters land in columns 78 to 80, outside the 51-column window, because the grid spans the
  // whole PC screen.
  EXPECT_EQ(screen.Grid().RowText(1), std::string(77, ' ') + "xyz");
  EXPECT_EQ(screen.Grid().RowText(2), "q");
  screen.MoveTo(1, 3);  // below the window: dropped
  screen.Write("lost");
  EXPECT_EQ(screen.Grid().RowText(2), "q");
}

}  // namespace
}  // namespace zz::terminal
