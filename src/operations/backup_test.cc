/*
 * Plays the control's side of a backup as a script of telegrams and checks what the backup leaves
 * in the protocol, on the screen and in the archive. Each test first queues the exchanges it
 * expects, then runs the backup, and ExpectScriptDone shows that no queued exchange was left over.
 * BackupOneFile needs an archive opened beforehand, while BackupFromScanList is called without
 * one. BackupAcrossMediaTest adds a floppy that fills up and an operator who changes it. The last
 * test goes below the retries and calls ReceiveControlFile directly.
 */
#include "operations/backup.h"

#include <gtest/gtest.h>

#include "charset/cp437.h"
#include "common/program_exit.h"
#include "console/console_operator.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/testing/archive_fixture.h"
#include "pcfiles/list_file.h"
#include "services/archive_fetch_destination.h"
#include "services/control_file_fetch.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

const Bytes kOk = Telegram("T_OK");
const Bytes kEnd = Telegram("T_FD");

Bytes FetchRequest(std::string_view path, int kind) {
  Bytes request = TextTelegram("R_FL", path);
  // Kind 0 adds nothing to the telegram; another kind goes as one byte behind the path.
  if (kind != 0) request.push_back(static_cast<uint8_t>(kind));
  return request;
}

class BackupTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    Program().backupFileName = "D:\\B.BCK";
    Program().listFileName = "D:\\B.LST";
  }
  // The control sends a block whose check byte is wrong, three times: a link failure.
  ServicesTest& SendDamagedBlock(const Bytes& text) {
    Bytes bad = sim::EncodeBlock(text);
    // Flipping one bit of the last byte spoils the check byte and leaves the text intact, so the
    // receiver has to answer with a NAK.
    bad.back() ^= 0x01;
    peer.Send(kWireEnq).Expect(kWireReady);
    // The same bad block goes out three times within one fetch. These block repeats are separate
    // from the backup's own tries, each of which sends a new request.
    for (int i = 0; i < 3; ++i) peer.Send(bad).Expect(kWireNak);
    return *this;
  }
  // A fetch whose answer never arrives whole, then the login that follows the pause.
  void FailedTry(const Bytes& request) {
    peer.AcceptBlock(request);
    SendDamagedBlock(Telegram("S_FL", "x"));
    // The login belongs to the failed try: it follows the third failure too, where no further
    // fetch comes.
    Exchange(TextTelegram("A_LG", "FILESYS"), kOk);
  }
  std::string ProtocolText() const {
    std::string text;
    for (const std::string& piece : Protocol().Pieces()) text += piece;
    return Utf8FromCp437(text);
  }
  int Shown(const std::string& utf8) const {
    const std::string lines = screen_.LineOutput();
    const std::string wanted = Cp437(utf8);
    int n = 0;
    // The search resumes one character behind each hit, so the count is of places where the text
    // starts.
    for (size_t at = 0; (at = lines.find(wanted, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  void OpenBackupArchive(std::string_view path = "D:\\B.BCK") {
    FreshArchive();
    ASSERT_EQ(archive().Open(path, ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  }
};
ZZ_ON_BOTH_LINES(BackupTest);

TEST_P(BackupTest, LinkFailuresAreRetriedAfterALoginAndTheThirdTryCounts) {
  OpenBackupArchive();
  FailedTry(FetchRequest("QMX:\\A.H", 0));
  FailedTry(FetchRequest("QMX:\\A.H", 0));
  // The 00h line end is stored as a line feed, so the 3 bytes fetched stay 3 and agree with the
  // size passed to BackupOneFile.
  Exchange(FetchRequest("QMX:\\A.H", 0), Telegram("S_FL", std::string("G0\0", 3)))
      .Exchange(kOk, kEnd);
  EXPECT_EQ(BackupOneFile(archive(), "QMX:\\A.H", 3), AfterFile::kGoOn);
  ExpectScriptDone();
  // Two tries failed, yet the warning stands once in the protocol; the screen shows each of the
  // two repeats.
  EXPECT_EQ(ProtocolText(), "\n; Warnung: Blockretries\nQMX:\\A.H\t\t3");
  EXPECT_EQ(Shown("Wiederholung:"), 2);
  EXPECT_EQ(archive().Directory().size(), 1u);
}

TEST_P(BackupTest, ThreeLinkFailuresLeaveTheFileOutWithOneError) {
  OpenBackupArchive();
  for (int i = 0; i < 3; ++i) FailedTry(FetchRequest("QMX:\\A.H", 0));
  EXPECT_EQ(BackupOneFile(archive(), "QMX:\\A.H", 3), AfterFile::kGoOn);
  ExpectScriptDone();
  // The error appears once, after the last try, and the file gets neither a list line nor a
  // directory entry.
  EXPECT_EQ(ProtocolText(),
            "\n; Warnung: Blockretries\n; Datei : QMX:\\A.H\n; Fehler: Falsche Quersumme");
  EXPECT_TRUE(archive().Directory().empty());
}

TEST_P(BackupTest, ControlErrorIsReportedAndTheRunGoesOn) {
  OpenBackupArchive();
  // Only one request is scripted: an error the control itself reports is not tried again, unlike a
  // link failure.
  Exchange(FetchRequest("QMX:\\A.H", 0), Telegram("T_ER", "\x01\x21"));
  EXPECT_EQ(BackupOneFile(archive(), "QMX:\\A.H", 3), AfterFile::kGoOn);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(),
            "\n; Datei : QMX:\\A.H\n; Fehler: Datei kann nicht geöffnet werden");
}

TEST_P(BackupTest, KernelDumpOfAControlWithoutBinaryTransfersIsReportedAndTheArchiveStaysEmpty) {
  Program().runMode = RunMode::kKernelDump;
  EXPECT_EQ(BackupFromScanList(archive(), true), RunResult::kDone);
  ExpectScriptDone();
  const std::string text = ProtocolText();
  EXPECT_NE(text.find("QMX BACKUP List File - Version 1.0\n; Backup of selected files\n[DATE]\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\n\n[BACKUPLIST]\n; Datei : SYS:\\KERNEL.DMP\n"
                             "; Fehler: Dateityp wird in dieser Version nicht gesichert"))
      << text;
  // An archive without files is 33 bytes long: 29 of header and a 4-byte position, 21h = 33, that
  // points right behind itself.
  EXPECT_EQ(HostBytes("D:\\B.BCK"), "QMX BACKUP File - Version 1.0" + std::string("\x21\0\0\0", 4));
}

TEST_P(BackupTest, ScanListBackupCopiesPathAndDirectoriesAndTakesTheListedFiles) {
  ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\S.LST"),
                                 "QMX BACKUP Scan Protocol - Version 1.0\r\n[DATE]\r\nMon\r\n\r\n"
                                 "[PATH]\r\nQMX:\r\n[DIRECTORIES]\r\n[SCANLIST]\r\n"
                                 "QMX:\\A.H\t\t3\r\nQMX:\\B.H\r\n[SIZE]\r\n3 Byte\r\n"));
  // The scan list has to be loaded first, as BackupFromScanList gets no file name and works on the
  // lines read.
  ASSERT_EQ(LoadListFile("D:\\S.LST"), ListLoad::kLoaded);
  Program().runMode = RunMode::kScanListBackup;
  // A line without a size: the control's listing gives the size the fetch is checked by.
  const std::string listedB = std::string(12, '\0') + "B.H" + '\0';
  // A.H has its size in the list and is fetched at once. B.H has none, so a directory listing
  // comes before its fetch; the twelve zero bytes there give size 0, and the fetch ends without a
  // data block.
  Exchange(FetchRequest("QMX:\\A.H", 0), Telegram("S_FL", std::string("G0\0", 3)))
      .Exchange(kOk, kEnd)
      .Exchange(TextTelegram("C_DC", "QMX:"), kOk)
      .Exchange(Telegram("R_DR"), Telegram("S_DR", listedB))
      .Exchange(kOk, kEnd)
      .Exchange(FetchRequest("QMX:\\B.H", 0), kEnd);
  EXPECT_EQ(BackupFromScanList(archive(), false), RunResult::kDone);
  ExpectScriptDone();
  const std::string text = ProtocolText();
  const size_t path = text.find("\n[PATH]");
  ASSERT_NE(path, std::string::npos) << text;
  // The lines before [PATH] carry the date, so the comparison starts here. The scan list's [SIZE]
  // section is not carried over.
  EXPECT_EQ(text.substr(path),
            "\n[PATH]\nQMX:\n[DIRECTORIES]\n\n[BACKUPLIST]\nQMX:\\A.H\t\t3\nQMX:\\B.H\t\t0");
}

TEST_P(BackupTest, ListFileIsNoScanFile) {
  ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\S.LST"),
                                 "QMX BACKUP List File - Version 1.0\r\n[BACKUPLIST]\r\n"));
  ASSERT_EQ(LoadListFile("D:\\S.LST"), ListLoad::kLoaded);
  Program().scanFileName = "D:\\S.LST";
  // The file loads without complaint as a list file; it is its header, not that of a scan
  // protocol, that makes the backup stop.
  EXPECT_THROW(BackupFromScanList(archive(), false), ProgramExit);
  EXPECT_EQ(LastFatalText(), "Scan-Datei D:\\S.LST nicht vorhanden oder falsche Version\n");
}

// The archive goes to a floppy that takes the first block of a file but not its second.
class BackupAcrossMediaTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    Program().backupFileName = "A:\\B.BCK";
    // The limit is set before the archive is opened, so it holds from the first byte written.
    files_.SetFreeBytes(1, 300);
    OpenBackupArchive("A:\\B.BCK");
  }
  // The operator changes the floppy: the full one goes to the shelf.
  void ChangeFloppy() {
    operatorKeys_.Press('W', [this] {
      // The full floppy's bytes are kept before the file goes, because the archive on the new
      // floppy has the same name.
      shelf_ = HostBytes("A:\\B.BCK");
      host_.Remove("A:\\B.BCK");
    });
  }
  OperatorKeys operatorKeys_;
  // Declared behind operatorKeys_, so the keys exist before this refers to them and outlive it.
  terminal::ScopedKeySource useOperator_{operatorKeys_};
  std::string shelf_;
};
INSTANTIATE_TEST_SUITE_P(Lines, BackupAcrossMediaTest,
                         ::testing::Values(LineKind::kScriptedPort), LineKindName);

TEST_P(BackupAcrossMediaTest, LinkFailureAfterTheFileCrossedToANewMediumIsNotRetried) {
  ChangeFloppy();
  // The first 100 bytes stay on the first floppy and the next 100 go to the second. The third
  // block then fails, and no second request is scripted, because part of the file already lies on
  // a floppy that has been taken out.
  Exchange(FetchRequest("QMX:\\A", 0), Telegram("S_FL", std::string(100, 'a')))
      .Exchange(kOk, Telegram("S_FL", std::string(100, 'b')));
  peer.AcceptBlock(kOk);
  SendDamagedBlock(Telegram("S_FL", "x"));
  Exchange(TextTelegram("A_LG", "FILESYS"), kOk);
  EXPECT_EQ(BackupOneFile(archive(), "QMX:\\A", 300), AfterFile::kGoOn);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(),
            "\n; Warnung: Blockretries\n; Datei : QMX:\\A\n; Fehler: Falsche Quersumme"
            "\n[MEDIUM]\nDisk #2\n[BACKUPLIST]");
  // The new medium holds nothing of the file; the first keeps its part, marked continued.
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  archive().Close();
  EXPECT_EQ(HostBytes("A:\\B.BCK"), "QMX BACKUP File - Version 1.0" + std::string("\x21\0\0\0", 4));
  // Header and position take 33 bytes and the stored part 100. The directory entry takes 17: 10
  // bytes of fixed fields, the 6 characters of QMX:\A and a closing 00h, 150 in all.
  EXPECT_EQ(shelf_.size(), 33u + 100u + 11u + 6u);
}

}  // namespace
}  // namespace zz::testing

namespace zz::testing {
namespace {

TEST_P(BackupTest, FatalStopKeepsTheStoredFilesReadable) {
  OpenBackupArchive();
  ArchiveFetchDestination destination(archive());
  Exchange(FetchRequest("QMX:\\A.H", 0), Telegram("S_FL", std::string("G0\0", 3)))
      .Exchange(kOk, kEnd);
  peer.AcceptBlock(FetchRequest("QMX:\\B.H", 0));
  SendDamagedBlock(Telegram("S_FL", std::string(50, 'b')));
  ASSERT_EQ(ReceiveControlFile(destination, "QMX:\\A.H", TransferKind::kText), kResultOk);
  EXPECT_EQ(ReceiveControlFile(destination, "QMX:\\B.H", TransferKind::kText), 6);
  // Has to come before Close: it writes the directory that makes A.H findable, though the run
  // broke off in B.H.
  archive().SaveDirectoryOfStoppedBackup();
  archive().Close();
  ExpectScriptDone();
  // The position 24h = 36 is 33 plus the 3 bytes of A.H. The entry there gives the file's start,
  // 21h = 33, and its length 3; nothing of B.H remains.
  EXPECT_EQ(HostBytes("D:\\B.BCK"), "QMX BACKUP File - Version 1.0" +
                                        std::string("\x24\0\0\0", 4) + "G0\n" +
                                        std::string("\x21\0\0\0\x03\0\0\0\0\0", 10) + "QMX:\\A.H" +
                                        std::string(1, '\0'));
}

}  // namespace
}  // namespace zz::testing
