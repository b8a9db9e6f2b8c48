/*
 * Ends backup runs over an existing archive and list and checks, by the bytes left on the host,
 * which pair stands. BackUpOverTheOldPair brings a run to the point where the new archive is
 * complete and waits beside the old one, while its list is still only in the protocol. A test then
 * sets the abort flag, a failing sync or an error count, or nothing, and EndBackupRun decides. The
 * last test makes no archive and goes through EndStoppedBackup instead.
 */
#include "operations/backup_end.h"

#include <gtest/gtest.h>

#include "console/console_operator.h"
#include "operations/list_in_step.h"
#include "operations/testing/offline_run_fixture.h"
#include "pcfiles/list_file_texts.h"
#include "platform/dos/testing/child_process.h"

namespace zz {
namespace {

class BackupEndTest : public OfflineRunTest {
 protected:
  const std::string oldArchive = "old archive bytes";
  const std::string oldList = "QMX BACKUP List File - Version 1.0\r\nold list\r\n";

  // A backup of one file over the old pair, its archive closed and waiting beside the
  // old one, its list in the protocol.
  void BackUpOverTheOldPair() {
    Put("B.BCK", oldArchive);
    Put("B.LST", oldList);
    Program().runMode = RunMode::kBackup;
    // Records which of the two files exist now, so the old pair has to be put down first.
    NoteBackupTarget();
    FreshArchive();
    // Has to precede Open, which would otherwise create the new archive in place of the old one.
    archive().HoldReplacement();
    ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
    NoteBackupArchiveMade();
    file_ = archive().BeginFile("QMX:\\A.H");
    ASSERT_TRUE(file_->Append("G0\n", 3));
    ASSERT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
    ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
    ASSERT_TRUE(archive().Close());
    ASSERT_TRUE(archive().ReplacementPending());
    AppendProtocolLine(list_file::kListFileHeader);
    AppendProtocolLine("\n[BACKUPLIST]\nQMX:\\A.H\t\t3");
  }
  void ExpectOldPairAlone() {
    EXPECT_EQ(HostFile("B.BCK"), oldArchive);
    EXPECT_EQ(HostFile("B.LST"), oldList);
    EXPECT_EQ(HostFile("B.BCK.PART"), "<missing>");
    EXPECT_EQ(HostFile("B.LST.PART"), "<missing>");
  }
};

TEST_F(BackupEndTest, AStoppedBackupKeepsTheOldPairAndWritesItsProtocolBesideIt) {
  BackUpOverTheOldPair();
  // The flag settles it without a question: EndBackupRun asks only when the run was not aborted,
  // so no key is queued here.
  Program().abortedFlag = true;
  EXPECT_EQ(EndBackupRun(archive()), BackupEnding::kOldKept);
  ExpectOldPairAlone();
  const std::string kept =
      "Backup nicht beendet: alte Backupdatei D:\\B.BCK und ihre Liste bleiben erhalten, "
      "Protokoll in D:\\B.ERR";
  EXPECT_NE(ScreenText().find(kept), std::string::npos) << ScreenText();
  // KeepOldPair reports the problem before it writes the log, so the message is itself a protocol
  // line and follows the list entry in B.ERR.
  EXPECT_NE(HostFile("B.ERR").find("QMX:\\A.H\t\t3\r\n; Fehler: " + kept), std::string::npos)
      << HostFile("B.ERR");
}

TEST_F(BackupEndTest, AFailedSyncOfTheNewListsNameKeepsTheOldArchiveAndTheOldList) {
  BackUpOverTheOldPair();
  // The list is written before the archive is switched, so a failure here still finds the old
  // archive in place and only the replacement has to be dropped.
  files_.FailDirectorySync("B.LST.PART");
  EXPECT_EQ(EndBackupRun(archive()), BackupEnding::kOldKept);
  ExpectOldPairAlone();
  EXPECT_NE(ScreenText().find(".LST Protokolldatei konnte nicht geschrieben werden"),
            std::string::npos)
      << ScreenText();
  EXPECT_NE(ScreenText().find("Protokoll in D:\\B.ERR"), std::string::npos) << ScreenText();
}

TEST_F(BackupEndTest, AFinishedBackupPutsTheNewPairInForceWithTheMarkOfItsArchive) {
  BackUpOverTheOldPair();
  EXPECT_EQ(EndBackupRun(archive()), BackupEnding::kDone);
  const std::string archive = HostFile("B.BCK");
  ASSERT_NE(archive, oldArchive);
  // The directory starts at 36: 29 characters of header, 4 bytes that hold the directory's
  // position, and the 3 bytes of "G0\n".
  EXPECT_EQ(HostFile("B.LST"),
            "QMX BACKUP List File - Version 1.0\r\n[BACKUPLIST]\r\nQMX:\\A.H\t\t3\r\n; Archive: " +
                std::to_string(archive.size()) + " Byte, directory at 36\r\n");
  EXPECT_EQ(HostFile("B.BCK.PART"), "<missing>");
  EXPECT_EQ(HostFile("B.ERR"), "<missing>");
}

TEST_F(BackupEndTest, FilesLeftOutReplaceTheOldPairOnlyWithTheOperatorsYes) {
  for (const char key : {'n', 'j'}) {
    BackUpOverTheOldPair();
    // One error against no unsupported files makes FilesLeftOut true, which brings up the
    // question.
    Program().errorCount = 1;  // a file the control refused
    keys_.Add(static_cast<terminal::KeyCode>(key));
    const BackupEnding ending = EndBackupRun(archive());
    if (key == 'n') {
      EXPECT_EQ(ending, BackupEnding::kOldKept);
      ExpectOldPairAlone();
    } else {
      EXPECT_EQ(ending, BackupEnding::kDone);
      EXPECT_NE(HostFile("B.BCK"), oldArchive);
    }
  }
}

TEST_F(BackupEndTest, ABackupFailingBeforeItHasAnArchiveLeavesTheOldListAlone) {
  Put("B.BCK", oldArchive);
  Put("B.LST", oldList);
  Program().runMode = RunMode::kBackup;
  NoteBackupTarget();
  // NoteBackupArchiveMade was not called, so the existing pair is not this run's and the protocol
  // goes to B.ERR.
  AppendProtocolLine("; Fehler: QMX antwortet nicht");
  EndStoppedBackup(archive());
  EXPECT_EQ(HostFile("B.LST"), oldList);
  EXPECT_NE(HostFile("B.ERR").find("QMX antwortet nicht"), std::string::npos);
  EXPECT_NE(ScreenText().find("Protokoll in D:\\B.ERR"), std::string::npos) << ScreenText();
}

}  // namespace
}  // namespace zz
