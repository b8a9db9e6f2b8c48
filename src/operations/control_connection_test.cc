/*
 * Plays a scripted dialogue with a control and checks what connecting, checking the control path,
 * logging in again and waiting leave behind. A test lays down the expected telegrams and their
 * answers with Exchange, runs the operation, then compares its result with the shared Program()
 * state, the screen or the tick count. ExpectScriptDone closes the tests that script telegrams, so
 * that an exchange that never took place fails too.
 */
#include "operations/control_connection.h"

#include <gtest/gtest.h>

#include "common/program_exit.h"
#include "link/telegram_state.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

class ConnectTest : public ServicesTest {
 protected:
  void SetUp() override { Program().link.baudRate = 9600; }

  // The control's answers to the identification, with `features` and `software`.
  void Identify(uint8_t features, std::string_view software) {
    // The feature byte is at offset 97 of the otherwise zero reply; the test below expects it back
    // in controlFeatureFlags.
    std::string parameters(252, '\0');
    parameters[97] = static_cast<char>(features);
    // Both version strings end in a NUL, appended as a std::string of length one because a literal
    // would be cut at it.
    Exchange(TextTelegram("A_LG", "INSPECT"), Telegram("T_OK"))
        .Exchange(Telegram("R_PR"), Telegram("S_PR", parameters))
        .Exchange(Telegram("R_VR"),
                  Telegram("S_VR", "QMX 2000" + std::string(1, '\0') + std::string(software) +
                                       std::string(1, '\0')));
  }
};
ZZ_ON_BOTH_LINES(ConnectTest);

TEST_P(ConnectTest, LargeBlocksOnlyForControlsThatTakeThemAndAreNotInTheTable) {
  // The second case differs from the first only in software, the third only in features, so each
  // condition is shown to block the command by itself.
  struct Case {
    uint8_t features;
    const char* software;
    bool command;
  } cases[] = {
      {0x10, "517304 01", true},
      {0x10, "517303 08 SP1", false},
      {0x03, "517304 01", false},
  };
  for (const Case& c : cases) {
    Identify(c.features, c.software);
    // The length is given because the data starts with a NUL: without it the view would be empty.
    if (c.command) Exchange(Telegram("C_CC", std::string_view("\x00\x03", 2)), Telegram("T_OK"));
    Exchange(TextTelegram("A_LG", "FILESYS"), Telegram("T_OK"));
    // The cases share one fixture, and the first ends at 1024, which must not carry over into the
    // next.
    SetMaxTelegramLength(kDefaultMaxTelegramLength);
    Connect();
    EXPECT_EQ(MaxTelegramLength(), c.command ? 1024 : 256) << c.software;
    EXPECT_EQ(Program().controlFeatureFlags, c.features);
    EXPECT_EQ(Program().ncSoftwareNumber, c.software);
    EXPECT_EQ(Program().link.baudRate, 9600);
  }
  ExpectScriptDone();
  EXPECT_NE(screen_.LineOutput().find("Verbindung Port COM1, 9600 Baud, QMX 2000, NC 517304 01 hergestellt"),
            std::string::npos)
      << screen_.LineOutput();
}

TEST_P(ConnectTest, FailedIdentificationIsFatal) {
  Exchange(TextTelegram("A_LG", "INSPECT"), Telegram("T_OK"))
      .Exchange(Telegram("R_PR"), Telegram("T_ER", "\x01\x31"));
  // The fatal exit arrives as a thrown ProgramExit, so a normal return is the failure here.
  try {
    Connect();
    FAIL() << "Connect returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 2);
  }
  ExpectScriptDone();
}

class ConnectedTest : public ServicesTest {};
ZZ_ON_BOTH_LINES(ConnectedTest);

TEST_P(ConnectedTest, ControlPathAndMasksComeFromTheDriveInformation) {
  // The index of a byte counted from 132 is the bit number in the mask: 0x40 at 4 and then 12
  // leaves 1u << 12 for directories, 0x10 at 9 gives 1u << 9 for skipping.
  std::string info(164, '\0');
  info[132 + 4] = '\x40';
  info[132 + 9] = '\x10';
  info[132 + 12] = '\x40';  // a later byte wins
  info += std::string("QMX:\\PROG\\") + '\0';
  // Lower case on purpose: the path must take over the control's own spelling.
  Program().controlPath = "QMX:\\prog";
  Exchange(TextTelegram("C_DC", "QMX:\\PROG"), Telegram("T_OK"))
      .Exchange(Telegram("R_DI"), Telegram("S_DI", info));
  CheckControlPath();
  EXPECT_EQ(Program().controlPath, "QMX:\\PROG");
  EXPECT_EQ(Program().directoryAttributeMask, 1u << 12);
  EXPECT_EQ(Program().skipAttributeMask, 1u << 9);
  ExpectScriptDone();
}

TEST_P(ConnectedTest, ReloginTriesTwiceWithPauses) {
  Exchange(TextTelegram("A_LG", "FILESYS"), Telegram("T_ER", "\x01\x31"))
      .Exchange(TextTelegram("A_LG", "FILESYS"), Telegram("T_OK"));
  const uint64_t start = Ticks();
  EXPECT_TRUE(Relogin());
  // Both pauses: 18 x 4 and 18 x 7 ticks.
  EXPECT_GE(Ticks() - start, 72u + 126u);
  ExpectScriptDone();
}

TEST_P(ConnectedTest, WaitEndsAfterTheWholeSecondsAndEscapeCutsItShort) {
  const uint64_t start = Ticks();
  EXPECT_EQ(WaitOrEscape(3), WaitEnd::kElapsed);
  // A wait of 3 takes 18 x 4 = 72 ticks, with two ticks of slack above.
  EXPECT_GE(Ticks() - start, 72u);
  EXPECT_LE(Ticks() - start, 74u);
  // One Escape for each call below, as the first wait uses up its own.
  PressEscape();
  PressEscape();
  EXPECT_EQ(WaitOrEscape(3), WaitEnd::kEscape);
  EXPECT_FALSE(Relogin()) << "Escape in the first pause: no login";
}

// A stop signal arrives as Escape and is told apart from it, also by later waits.
TEST_P(ConnectedTest, AStopSignalEndsAWaitAsAStop) {
  SignalStop();
  EXPECT_EQ(WaitOrEscape(3), WaitEnd::kStopSignal);
  PressEscape();
  EXPECT_EQ(WaitOrEscape(3), WaitEnd::kStopSignal);
  EXPECT_FALSE(Relogin());
}

}  // namespace
}  // namespace zz::testing
