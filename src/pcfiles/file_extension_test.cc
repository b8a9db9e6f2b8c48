/*
 * Runs both extension functions over one table of names, so that each row shows replacing and
 * defaulting side by side for the same input.
 */
#include <gtest/gtest.h>

#include "pcfiles/file_extension.h"

namespace zz {
namespace {

TEST(FileNameExtensions, ReplaceAndDefault) {
  // A bare trailing dot counts as an extension: "B00." becomes "B00.LST" when replaced but is left
  // alone by the default.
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
