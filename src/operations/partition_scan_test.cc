#include "operations/partition_scan.h"

#include <gtest/gtest.h>

#include "charset/cp437.h"
#include "common/testing/exit_code_of.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

std::string U32(uint32_t v) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift);
  return s;
}
std::string Record(std::string_view name, uint32_t size, uint32_t attributes = 0) {
  return U32(size) + U32(0) + U32(attributes) + std::string(name) + '\0';
}

class PartitionScanTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    dos::LocalTime now;
    now.year = 2000, now.month = 6, now.day = 12, now.weekday = 1;
    now.hour = 14, now.minute = 3, now.second = 22;
    files_.SetNow(now);
  }
  // The control selects `path`; attribute bit 4 marks directories, bit 9 skipped files.
  void SelectPath(std::string_view path) {
    std::string info(164, '\0');
    info[132 + 4] = '\x40';
    info[132 + 9] = '\x10';
    info += std::string(path) + "\\" + '\0';
    Exchange(TextTelegram("C_DC", path), Telegram("T_OK"))
        .Exchange(Telegram("R_DI"), Telegram("S_DI", info));
  }
  void List(const std::string& records) {
    Exchange(Telegram("R_DR"), Telegram("S_DR", records)).Exchange(Telegram("T_OK"), Telegram("T_FD"));
  }
  std::string ProtocolText() const {
    std::string text;
    for (const std::string& piece : Protocol().Pieces()) text += piece;
    return Utf8FromCp437(text);
  }
};
ZZ_ON_BOTH_LINES(PartitionScanTest);

TEST_P(PartitionScanTest, ScanListsFilesThenSubdirectoriesAndTotals) {
  Program().runMode = RunMode::kScan;
  SelectPath("QMX:");
  List(Record("PROG", 0, 1u << 4) + Record("B.H", 412) + Record("HIDDEN", 5, 1u << 9) +
       Record(".X", 0, 1u << 4));
  Exchange(TextTelegram("C_DC", "QMX:\\PROG"), Telegram("T_OK"));
  List(Record("C.H", 230));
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
  List(Record("LANGUAGE", 0, 1u << 4) + Record("NCDATA.SYS", 10) + Record("OTHER.SYS", 7));
  SelectPath("PLC:");
  List(Record("P.CYC", 20));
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
    const std::string cut = Record("B.H", 1) + kGood.substr(0, kGood.size() - 1);
    Exchange(Telegram("R_DR"), Telegram("S_DR", cut))
        .Accept(Telegram("T_BD", std::string_view("\x01\x14", 2)));
  }
  void LoginAndChangeBack() {
    Exchange(TextTelegram("A_LG", "FILESYS"), Telegram("T_OK"));
    Exchange(TextTelegram("C_DC", "QMX:"), Telegram("T_OK"));
  }
  const std::string kGood = Record("A.H", 5);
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
  const std::string names = Record("D\r\n[ACTION]", 0, 1u << 4) +
                            Record("A.H\r\n[ACTION]\r\nRESET.H", 9) + Record("B.H", 412);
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
    List(Record("D\r\n[ACTION]", 0, 1u << 4) + Record("A.H\r\n[ACTION]\r\nRESET.H", 9));
    ASSERT_EQ(ScanDirectory("QMX:", true, &archive()), Walk::kDone);
    ExpectScriptDone();
    EXPECT_EQ(ProtocolText(), "\n" + leftOut.substr(0, leftOut.size() - 1));
  }
}

}  // namespace
}  // namespace zz::testing
