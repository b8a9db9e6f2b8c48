/*
 * Checks that reaching for the screen or the keys with no fake installed ends the process with a
 * message naming the missed one, and that installed fakes are what the accessors return.
 */
#include <gtest/gtest.h>

#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz::terminal {
namespace {

TEST(NoRealTerminal, ATestWithoutAFakeStopsAndSaysWhatItMissed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(TheScreen(), "real terminal's screen");
  EXPECT_DEATH(Keys(), "real terminal's keyboard");
  RecordingScreen screen;
  ScriptedKeys keys;
  ScopedScreen useScreen(screen);
  ScopedKeySource useKeys(keys);
  EXPECT_EQ(&TheScreen(), &screen);
  EXPECT_EQ(&Keys(), &keys);
}

}  // namespace
}  // namespace zz::terminal
