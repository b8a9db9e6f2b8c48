/*
 * Feeds scripted key codes, scan code in the high byte and character in the low one, to the
 * polling functions of a software PC.
 */
#include "link/keyboard_poll.h"

#include <gtest/gtest.h>

#include "platform/pc/pc_operations.h"
#include "platform/pc/software_pc.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz {
namespace {

class KeyboardPollTest : public ::testing::Test {
 protected:
  // The clock comes first because pc_ is constructed with it, and use_ and scoped_ likewise need
  // the members before them.
  pc::DrivableClock clock_;
  pc::SoftwarePc pc_{pc::PcConfig{}, clock_};
  pc::ScopedPc use_{pc_};
  terminal::ScriptedKeys keys_;
  terminal::ScopedKeySource scoped_{keys_};
};

TEST_F(KeyboardPollTest, ReadKeyGivesCharactersOrExtendedScanCodes) {
  keys_.Add(0x1E61);  // 'a'
  keys_.Add(0x3B00);  // F1
  keys_.Add(0x011B);  // Esc
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0x100 + 0x3B);
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 0);
}

TEST_F(KeyboardPollTest, EscapePressedDiscardsOtherKeys) {
  EXPECT_FALSE(EscapePressed());
  keys_.Add(0x1C0D);
  keys_.Add(terminal::kEscapeKey);
  keys_.Add(0x1E61);
  // Each call reads one key, so three calls take Enter, Escape and 'a' in turn.
  EXPECT_FALSE(EscapePressed()) << "Enter read and dropped";
  EXPECT_TRUE(EscapePressed());
  EXPECT_FALSE(EscapePressed());
  EXPECT_FALSE(KeyWaiting()) << "the 'a' went too";
}

}  // namespace
}  // namespace zz
