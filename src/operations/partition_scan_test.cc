#include "operations/partition_scan.h"

#include <gtest/gtest.h>

#include "common/testing/exit_code_of.h"
#include "operations/backup.h"
#include "operations/partition_walk.h"
#include "operations/testing/control_tree_fixture.h"

namespace zz::testing {
namespace {

class PartitionScanTest : public ControlTreeTest {
 protected:
  void SetUp() override {
    ControlTreeTest::SetUp();
    dos::LocalTime now;
    now.year = 2000, now.month = 6, now.day = 12, now.weekday = 1;
    now.hour = 14, now.minute = 3, now.second = 22;
    files_.SetNow(now);
  }
};
ZZ_ON_BOTH_LINES(PartitionScanTest);

TEST_P(PartitionScanTest, ScanListsFilesThenSubdirectoriesAndTotals) {
  Program().runMode = RunMode::kScan;
  SelectPath("QMX:");
  List(ListingRecord("PROG", 0, 1u << 4) + ListingRecord("B.H", 412) +
       ListingRecord("HIDDEN", 5, 1u << 9) + ListingRecord(".X", 0, 1u << 4));
  Exchange(TextTelegram("C_DC", "QMX:\\PROG"), Telegram("T_OK"));
  List(ListingRecord("C.H", 230));
  Exchange(TextTelegram("C_DC", "QMX:"), Telegram("T_OK"));
  ASSERT_EQ(ScanPartitions(false), RunResult::kDone);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(),
            "QMX BACKUP Scan Protocol - Version 1.0\n[DATE]\nMon Jun 12 14:03:22 2000\n\n"
            "[PATH]\nQMX:\n[SCANLIST]\nQMX:\\B.H\t\t412\nQMX:\\PROG\\C.H\t\t230\n"
            "[SIZE]\n642 Byte\n[TARGETSIZE]\n0 kByte (approx.)");
  EXPECT_EQ(Program().targetSize, 963u);
}

TEST_P(PartitionScanTest, MachinePartitionsWalkSystemThenPlcWithoutSystemSubdirectories) {
  Program().options.machinePartitions = true;
  Program().controlPath = "MACHINE PARTITIONS";
  SelectPath("SYS:");
  List(ListingRecord("LANGUAGE", 0, 1u << 4) + ListingRecord("NCDATA.SYS", 10) +
       ListingRecord("OTHER.SYS", 7));
  SelectPath("PLC:");
  List(ListingRecord("P.CYC", 20));
  ASSERT_EQ(ScanPartitions(true), RunResult::kDone);
  ExpectScriptDone();
  const std::string text = ProtocolText();
  const size_t path = text.find("\n[PATH]");
  ASSERT_NE(path, std::string::npos);
  // The .CYC file needs binary transfers, which this control lacks: not counted.
  EXPECT_EQ(text.substr(path), "\n[PATH]\nMACHINE PARTITIONS\n[DIRECTORIES]\nSYS:\nPLC:\n"
                               "[SIZE]\n10 Byte\n[TARGETSIZE]\n0 kByte (approx.)");
}

// Without the listing there are no totals and nothing to back up: the run has failed
// and ends as a failed run (protocol written, exit 2), not as one that found nothing.
TEST_P(PartitionScanTest, FailedListingEndsTheRunAsFailed) {
  SelectPath("QMX:");
  Exchange(Telegram("R_DR"), Telegram("T_ER", "\x01\x2D"));
  EXPECT_EQ(ExitCodeOf([] { ScanPartitions(true); }), 2);
  ExpectScriptDone();
  EXPECT_TRUE(ProtocolText().ends_with("[DIRECTORIES]")) << ProtocolText();
}

// A listing block damaged on the line (a lost 00h cut its last record) or one that a
// link failure broke off is asked for again after a new login; the third failure
// ends the run as failed.
class DamagedListingTest : public PartitionScanTest {
 protected:
  void SetUp() override {
    PartitionScanTest::SetUp();
    Program().runMode = RunMode::kScan;
    SelectPath("QMX:");
  }
  void DamagedListing() {
    const std::string cut = ListingRecord("B.H", 1) + kGood.substr(0, kGood.size() - 1);
    Exchange(Telegram("R_DR"), Telegram("S_DR", cut))
        .Accept(Telegram("T_BD", std::string_view("\x01\x14", 2)));
  }
  void LoginAndChangeBack() {
    Exchange(TextTelegram("A_LG", "FILESYS"), Telegram("T_OK"));
    Exchange(TextTelegram("C_DC", "QMX:"), Telegram("T_OK"));
  }
  const std::string kGood = ListingRecord("A.H", 5);
};
ZZ_ON_BOTH_LINES(DamagedListingTest);

TEST_P(DamagedListingTest, IsAskedForAgainAfterALogin) {
  DamagedListing();
  LoginAndChangeBack();
  List(kGood);
  EXPECT_EQ(ScanPartitions(false), RunResult::kDone);
  ExpectScriptDone();
  EXPECT_NE(ProtocolText().find("[SCANLIST]\nQMX:\\A.H\t\t5\n[SIZE]\n5 Byte"), std::string::npos)
      << ProtocolText();
}

TEST_P(DamagedListingTest, ThreeTimesEndsTheRunAsFailed) {
  for (int i = 0; i < 2; ++i) {
    DamagedListing();
    LoginAndChangeBack();
  }
  DamagedListing();
  EXPECT_EQ(ExitCodeOf([] { ScanPartitions(false); }), 2);
  ExpectScriptDone();
}

// A name with a line break would split its list line into pieces that read back as a
// section a restore obeys; such a file or directory is left out with a note in its place.
TEST_P(PartitionScanTest, NamesThatWouldSplitAListLineAreLeftOutWithANote) {
  const std::string names = ListingRecord("D\r\n[ACTION]", 0, 1u << 4) +
                            ListingRecord("A.H\r\n[ACTION]\r\nRESET.H", 9) +
                            ListingRecord("B.H", 412);
  const std::string leftOut = "; Warning: Entry left out, its name cannot stand in a list\n";
  struct Pass {
    const char* what;
    RunMode runMode;
    bool isBackup;
    std::string expected;
  };
  const Pass counting[] = {
      {"scan: the file is neither listed nor counted, the directory not entered", RunMode::kScan,
       false, "[SCANLIST]\n" + leftOut + "QMX:\\B.H\t\t412\n[SIZE]\n412 Byte\n"},
      {"backup, counting pass: the directory is left out of the directories", RunMode::kBackup, true,
       "[DIRECTORIES]\nQMX:\n" + leftOut + "[SIZE]\n412 Byte\n"},
  };
  for (const Pass& pass : counting) {
    SCOPED_TRACE(pass.what);
    Program().runMode = pass.runMode;
    Program().scanTotalSize = 0;
    SelectPath("QMX:");
    List(names);
    ASSERT_EQ(ScanPartitions(pass.isBackup), RunResult::kDone);
    ExpectScriptDone();
    const std::string text = ProtocolText();
    EXPECT_NE(text.find(pass.expected), std::string::npos) << text;
    Protocol().Clear();
  }
  {
    SCOPED_TRACE("backup, transfer pass: nothing is fetched, the directory not entered");
    List(ListingRecord("D\r\n[ACTION]", 0, 1u << 4) +
         ListingRecord("A.H\r\n[ACTION]\r\nRESET.H", 9));
    FetchingVisitor fetching(archive());
    ASSERT_EQ(WalkDirectory("QMX:", fetching), Walk::kDone);
    ExpectScriptDone();
    EXPECT_EQ(ProtocolText(), "\n" + leftOut.substr(0, leftOut.size() - 1));
  }
}

}  // namespace
}  // namespace zz::testing
