/*
 * Scripts the control's answers telegram by telegram, then calls the login, version, parameter and
 * command services and compares their results, the telegram size and the stored feature flags. The
 * exchanges are queued before the calls, so they must stand in the order in which the services
 * send.
 */
#include "services/login_telegrams.h"

#include <gtest/gtest.h>

#include "link/telegram_state.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

class LoginTelegramsTest : public ServicesTest {};
ZZ_ON_BOTH_LINES(LoginTelegramsTest);

const Bytes kOk = Telegram("T_OK");

TEST_P(LoginTelegramsTest, UserNamesAreCutToFifteenCharacters) {
  Exchange(TextTelegram("A_LG", "INSPECT"), kOk)
      .Exchange(TextTelegram("A_LG", "ABCDEFGHIJKLMNO"), kOk)
      .Exchange(TextTelegram("A_LO", "FILESYS"), kOk)
      .Exchange(Telegram("A_LO"), kOk);
  EXPECT_EQ(Login("INSPECT"), kResultOk);
  // The 19 letters go out as the first 15, up to O, and then the NUL.
  EXPECT_EQ(Login("ABCDEFGHIJKLMNOPQRS"), kResultOk);
  EXPECT_EQ(Logout("FILESYS"), kResultOk);
  EXPECT_EQ(Logout(""), kResultOk);
  ExpectScriptDone();
}

TEST_P(LoginTelegramsTest, RefusedLoginGivesTheControlsNumberAndKeepsTheTelegramSize) {
  // A successful logout would return the size to 256, so starting from 1024 shows that the refused
  // one left it alone.
  SetMaxTelegramLength(1024);
  Exchange(TextTelegram("A_LG", "FILESYS"), Telegram("T_ER", std::string("\x01\x31", 2)))
      .Exchange(Telegram("A_LO"), Telegram("T_ER", std::string("\x01\x31", 2)));
  // The second data byte of T_ER, 0x31, comes back as 49.
  EXPECT_EQ(Login("FILESYS"), 49);
  EXPECT_EQ(Logout(""), 49);
  EXPECT_EQ(MaxTelegramLength(), 1024);
  ExpectScriptDone();
}

TEST_P(LoginTelegramsTest, LargeBlocksHoldUntilTheNextLogout) {
  // The explicit length 2 keeps the leading zero byte, at which a plain literal would end.
  Exchange(Telegram("C_CC", std::string("\x00\x03", 2)), kOk)
      .Exchange(Telegram("A_LO"), kOk)
      .Exchange(Telegram("C_CC", std::string("\x00\x03", 2)), Telegram("T_ER", "\x01\x32"));
  EXPECT_EQ(SelectLargeBlocks(), kResultOk);
  EXPECT_EQ(MaxTelegramLength(), 1024);
  EXPECT_EQ(Logout(""), kResultOk);
  EXPECT_EQ(MaxTelegramLength(), kDefaultMaxTelegramLength);
  EXPECT_EQ(SelectLargeBlocks(), 50);
  EXPECT_EQ(MaxTelegramLength(), kDefaultMaxTelegramLength);
  ExpectScriptDone();
}

TEST_P(LoginTelegramsTest, VersionTextsAreCutToSixteenAndFoundAfterEachNul) {
  // The first text has 21 characters and is cut to 16, yet the second must be found after its NUL,
  // not at offset 16.
  const std::string texts = std::string("QMX 2000 CONTROL UNIT") + '\0' + "517302 07 SP3" + '\0' +
                            "third" + '\0';
  Exchange(Telegram("R_VR"), Telegram("S_VR", texts));
  VersionTexts version;
  ASSERT_EQ(ReadVersion(version), kResultOk);
  EXPECT_EQ(version.Ident(), "QMX 2000 CONTROL");
  EXPECT_EQ(version.SoftwareNumber(), "517302 07 SP3");
  EXPECT_EQ(version.texts[2], "third");
  EXPECT_EQ(version.texts[3], "");  // the reply ends before it
  ExpectScriptDone();
}

TEST_P(LoginTelegramsTest, ParametersGiveTheFeatureFlagsAndNumbersInHostOrder) {
  std::string data(252, '\0');
  data[0] = '\x12', data[1] = '\x34', data[2] = '\x56', data[3] = '\x78';
  data[52] = '\x01', data[55] = '\x02';
  data[72] = '\xAB', data[73] = '\xCD';
  // Data offset 97 is telegram byte 101 once the four code bytes are counted; 0x13 sets flags
  // 0x10, 0x02 and 0x01.
  data[97] = '\x13';
  Exchange(Telegram("R_PR"), Telegram("S_PR", data))
      .Exchange(Telegram("R_PR"), Telegram("S_PR", std::string(10, '\0')));
  ParameterRecord record;
  ASSERT_EQ(ReadParameters(&record), kResultOk);
  EXPECT_EQ(Program().controlFeatureFlags, 0x13u);
  EXPECT_EQ(record.numbers[0], 0x12345678u);
  EXPECT_EQ(record.numbers[13], 0x01000002u);
  EXPECT_EQ(record.shortNumbers[0], 0xABCD);
  // A short reply carries no flags: none are assumed.
  ASSERT_EQ(ReadParameters(nullptr), kResultOk);
  // The first read stored 0x13, so zero shows that the flags were overwritten, even without a
  // record to fill.
  EXPECT_EQ(Program().controlFeatureFlags, 0u);
  ExpectScriptDone();
}

TEST_P(LoginTelegramsTest, TooLongParameterReplyIsRefusedAndChangesNothing) {
  Program().controlFeatureFlags = 0x03;
  // 253 data bytes and the code make 257, one over the limit; accepting them would turn the flags
  // into 0x10.
  Exchange(Telegram("R_PR"), Telegram("S_PR", std::string(253, '\x10')));
  EXPECT_EQ(ReadParameters(nullptr), 5);
  EXPECT_EQ(Program().controlFeatureFlags, 0x03u);
  ExpectScriptDone();
}

}  // namespace
}  // namespace zz::testing
