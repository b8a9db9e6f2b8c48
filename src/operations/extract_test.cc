#include "operations/extract.h"

#include "operations/add_files.h"
#include "operations/testing/offline_run_fixture.h"

namespace zz {
namespace {

class ExtractTest : public OfflineRunTest {
 protected:
  ExtractTest() {
    Program().backupFileName = "D:\\B.BCK";
    Program().listFileName = "D:\\B.LST";
    Program().runMode = kModeExtract;
  }

  // Adds `addList` (lines of "PC file, target") to the archive B.
  void AddFiles(std::string_view addList) {
    Put("FILES.ADD", addList);
    Program().fileArgument = "D:\\FILES.ADD";
    Program().runMode = kModeAdd;
    ASSERT_EQ(ExitCodeOf([] { RunAddFiles(); }), std::nullopt) << LastFatalText();
    CloseListDirect();
    Program().runMode = kModeExtract;
  }

  std::optional<int> Extract(std::string_view name) {
    Program().fileArgument = std::string(name);
    Protocol().Clear();
    ResetArchiveState();
    DiscardReadList();
    std::optional<int> code = ExitCodeOf([] { ExtractFile(); });
    CloseArchive();
    return code;
  }
};

TEST_F(ExtractTest, NeverWritesOverTheArchiveItsListOrTheProtocol) {
  Put("A.TXT", "data\n");
  Put("B.ERR", "QMX BACKUP Extract Protocol - Version 1.0\r\n");
  AddFiles("D:A.TXT QMX:\\B.BCK\r\nD:A.TXT QMX:\\SUB\\B.LST\r\nD:A.TXT QMX:\\b.err\r\n"
           "D:A.TXT QMX:\\OTHER.LST\r\n");
  const std::string archive = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  struct Case {
    const char* name;
    const char* errorLog;  // option L, empty: none
  } cases[] = {
      {"QMX:\\B.BCK", ""},
      {"QMX:\\SUB\\B.LST", ""},
      {"QMX:\\B.ERR", ""},
      {"QMX:\\OTHER.LST", "OTHER.LST"},  // the protocol named by option L
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program().errorLogName = c.errorLog;
    EXPECT_EQ(Extract(c.name), 2);
    EXPECT_NE(Utf8FromCp437(LastFatalText()).find("ist die Backupdatei, ihre Liste oder das Protokoll"),
              std::string::npos);
    EXPECT_EQ(HostFile("B.BCK"), archive);
    EXPECT_EQ(HostFile("B.LST"), list);
    EXPECT_EQ(HostFile("B.ERR"), "QMX BACKUP Extract Protocol - Version 1.0\r\n");
  }
  Program().errorLogName.clear();
  EXPECT_EQ(Extract("QMX:\\OTHER.LST"), std::nullopt);
  EXPECT_EQ(HostFile("OTHER.LST"), "data\r\n");
}

TEST_F(ExtractTest, ListPathsAreCutToWhatTheArchiveKeeps) {
  Put("A.TXT", "data\n");
  const std::string kept = "QMX:\\" + std::string(74, 'L');  // 79 characters
  AddFiles("D:A.TXT " + kept + "\r\n");
  // A list written by hand or by another program may carry the path whole.
  Put("B.LST", "[BACKUPLIST]\r\n" + kept + "XYZ\t\t5\r\n");
  EXPECT_EQ(Extract(kept), std::nullopt) << LastFatalText();
  EXPECT_EQ(HostFile(std::string(74, 'L')), "data\r\n");
}

}  // namespace
}  // namespace zz
