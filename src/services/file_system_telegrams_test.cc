/*
 * Checks the drive information and the name commands against a scripted control: where the fields
 * lie, how long a reply may be, and how names are cut and upper-cased.
 */
#include "services/file_system_telegrams.h"

#include <gtest/gtest.h>

#include "services/login_telegrams.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

class FileSystemTelegramsTest : public ServicesTest {};
ZZ_ON_BOTH_LINES(FileSystemTelegramsTest);

TEST_P(FileSystemTelegramsTest, DriveInfoDeliversItsFields) {
  // The data start behind the 4-byte code, so telegram offset 136 is data[132]. 164 bytes reach up
  // to the path at offset 168.
  std::string data(164, '\0');
  data[0] = '\x00', data[1] = '\x01', data[2] = '\x02', data[3] = '\x03';
  data[4] = 'a', data[131] = 'z';
  data[132 + 4] = '\x40';
  data[132 + 31] = '\x10';
  data += std::string("QMX:\\PROG\\") + '\0';
  Exchange(Telegram("R_DI"), Telegram("S_DI", data));
  DriveInfo info;
  ASSERT_EQ(ReadDriveInfo(info), kResultOk);
  EXPECT_EQ(info.number, 0x00010203u);
  EXPECT_EQ(info.area[0], 'a');
  EXPECT_EQ(info.area[127], 'z');
  EXPECT_EQ(info.attributeTable[4], 0x40);
  EXPECT_EQ(info.attributeTable[31], 0x10);
  EXPECT_EQ(info.currentPath, "QMX:\\PROG\\");
  ExpectScriptDone();
}

TEST_P(FileSystemTelegramsTest, DriveInfoLongerThanItsBufferIsRefused) {
  // 245 bytes and the code make 249, one more than the buffer holds.
  Exchange(Telegram("R_DI"), Telegram("S_DI", std::string(245, 'x')));
  DriveInfo info;
  EXPECT_EQ(ReadDriveInfo(info), 5);
  ExpectScriptDone();
}

TEST_P(FileSystemTelegramsTest, NamesAreUpperCasedUnlessTheControlKeepsCaseAndCutTo79) {
  // "QMX:\" takes 5 of the 79 characters, which leaves 74 of the 90 letters.
  const std::string longName = "QMX:\\" + std::string(90, 'p');
  Exchange(TextTelegram("C_DC", "QMX:\\PROG"), Telegram("T_OK"))
      .Exchange(TextTelegram("C_FD", "QMX:\\" + std::string(74, 'P')), Telegram("T_OK"))
      .Exchange(TextTelegram("C_DM", "QMX:\\new"), Telegram("T_ER", "\x01\x22"));
  EXPECT_EQ(ChangeControlDirectory("QMX:\\prog"), kResultOk);
  EXPECT_EQ(DeleteControlFile(longName), kResultOk);
  Program().controlFeatureFlags = kFeatureKeepsCase;
  // The control's error byte 0x22 comes back as 34.
  EXPECT_EQ(MakeControlDirectory("QMX:\\new"), 34);
  ExpectScriptDone();
}

}  // namespace
}  // namespace zz::testing
