// An extraction of a file spread over media: the list tells where the file starts and,
// by the medium section right behind its entry, where it ends.
#include <string>
#include <vector>

#include "operations/extract.h"
#include "operations/testing/offline_run_fixture.h"
#include "pcfiles/testing/archive_fixture.h"

namespace zz {
namespace {

class ExtractMediaTest : public OfflineRunTest {
 protected:
  // The bytes of one medium's D:\B.BCK: `others` whole, then a part of BIG.H, first
  // when `bigFirst` (the rest of a file from the medium before).
  std::string Medium(const std::string& big, uint16_t continued,
                     const std::vector<std::string>& others, bool bigFirst) {
    std::vector<StoredPart> parts;
    for (size_t i = 0; i < others.size(); ++i) {
      parts.push_back({"QMX:\\O" + std::to_string(i) + ".H", others[i]});
    }
    parts.insert(bigFirst ? parts.begin() : parts.end(), {"QMX:\\BIG.H", big, continued});
    return WriteArchive(parts);
  }
  void Insert(const std::string& medium) { Put("B.BCK", medium); }

  OperatorKeys operator_;
  terminal::ScopedKeySource useOperator_{operator_};
};

// BIG.H starts behind another file on medium 1, fills medium 2 and ends on medium 3,
// which is in the drive when the run starts: 1 to 3 are asked for once each and the
// file comes out whole. Its first part, continued, is taken only because the list's
// medium section behind its entry says it ends on a later medium.
TEST_F(ExtractMediaTest, AFileSpreadOverMediaIsTakenFromWhereItStartsToWhereTheListSaysItEnds) {
  const std::string disk1 = Medium("G1\nG2", 1, {"one\n"}, false);
  const std::string disk2 = Medium("\nG3\n", 1, {}, true);
  const std::string disk3 = Medium("M30\n", 0, {"three\n"}, true);
  Put("B.LST",
      "QMX BACKUP List File - Version 1.0\r\n[MEDIUM]\r\nDisk #1\r\n[BACKUPLIST]\r\n"
      "QMX:\\O0.H\t\t4\r\nQMX:\\BIG.H\t\t13\r\n[MEDIUM]\r\nDisk #3\r\n[BACKUPLIST]\r\n"
      "QMX:\\O0.H\t\t6\r\n");
  Insert(disk3);
  for (const std::string* medium : {&disk1, &disk2, &disk3}) {
    operator_.Press('w', [this, medium] { Insert(*medium); });
  }
  EXPECT_EQ(RunExtract("QMX:\\BIG.H"), std::nullopt) << LastFatalText();
  EXPECT_EQ(HostFile("BIG.H"), "G1\r\nG2\r\nG3\r\nM30\r\n");
  EXPECT_EQ(operator_.Remaining(), 0u);
  const std::string screen = ScreenText();
  size_t at = 0;
  for (const char* prompt : {"Datenträger #1", "Datenträger #2", "Datenträger #3"}) {
    at = screen.find(prompt, at);
    ASSERT_NE(at, std::string::npos) << prompt << " not asked for in order:\n" << screen;
  }
  EXPECT_EQ(screen.find("Datenträger", at + 1), std::string::npos) << "asked for more:\n" << screen;
}

// A medium line written by hand with a blank after "#" names its medium as the restore
// reads it: the file on medium 1 is asked for there, not taken for one without a medium.
TEST_F(ExtractMediaTest, AMediumLineWithABlankAfterTheHashNamesItsMedium) {
  const std::string disk1 = Medium("big\n", 0, {"one\n"}, true);
  const std::string disk2 = WriteArchive({{"QMX:\\TWO.H", "two\n"}});
  Put("B.LST",
      "QMX BACKUP List File - Version 1.0\r\n[MEDIUM]\r\nDisk # 1\r\n[BACKUPLIST]\r\n"
      "QMX:\\BIG.H\t\t4\r\nQMX:\\O0.H\t\t4\r\n[MEDIUM]\r\nDisk # 2\r\n[BACKUPLIST]\r\n"
      "QMX:\\TWO.H\t\t4\r\n");
  Insert(disk2);
  operator_.Press('w', [this, &disk1] { Insert(disk1); });
  EXPECT_EQ(RunExtract("QMX:\\BIG.H"), std::nullopt) << LastFatalText();
  EXPECT_EQ(HostFile("BIG.H"), "big\r\n");
  EXPECT_NE(ScreenText().find("Datenträger #1"), std::string::npos) << ScreenText();
}

}  // namespace
}  // namespace zz
