/*
 * Checks the order of directory syncs and file writes around an archive update, using the log
 * files_ keeps of each directory sync and the write count at that moment. The fixture opens an
 * existing archive for update and reads its directory, which BeginUpdate needs done first. Two
 * tests make syncs of the .UND name fail, once before the record is saved and once before it is
 * removed. The last test uses the plain ArchiveTest fixture, as a new archive has no old state to
 * save.
 */
#include "pcfiles/backup_archive.h"
#include "pcfiles/archive_undo.h"

#include <gtest/gtest.h>

#include "pcfiles/testing/archive_fixture.h"

namespace zz {
namespace {

// The undo record must outlive a power loss exactly as long as the update is not in
// force: its name is made durable before the archive is touched, and its removal before
// the update counts as done.
class ArchiveUndoTest : public ArchiveTest {
 protected:
  void SetUp() override {
    Put("D:\\B.BCK", ArchiveBytes("old", Record(33, 3, 0, "QMX:\\OLD")));
    Put("D:\\NEW.TXT", "new\r\n");
    FreshArchive();
    ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
    ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  }
  int SyncsOf(std::string_view path) {
    int count = 0;
    for (const auto& sync : files_.DirectorySyncs()) count += sync.path == path;
    return count;
  }
};

TEST_F(ArchiveUndoTest, TheRecordAndItsRemovalAreSyncedAroundTheUpdate) {
  ASSERT_EQ(archive().BeginUpdate(), UpdateStart::kStarted);
  // Exactly one entry also shows that opening the archive and reading its directory synced none.
  ASSERT_EQ(files_.DirectorySyncs().size(), 1u);
  EXPECT_EQ(files_.DirectorySyncs()[0].path, "D:\\B.UND");
  const int writesBeforeTheArchive = files_.WritesSeen();
  // Equal counts mean the record's bytes were written before its name was synced, and nothing was
  // written after that.
  EXPECT_EQ(files_.DirectorySyncs()[0].writesBefore, writesBeforeTheArchive);

  ASSERT_EQ(archive().AddPcFile("D:\\NEW.TXT", "QMX:\\NEW", false), AddPcFileResult::kOk);
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  ASSERT_EQ(SyncsOf("D:\\B.UND"), 2);
  // The removal is synced after the last write of the update.
  EXPECT_EQ(files_.DirectorySyncs().back().path, "D:\\B.UND");
  EXPECT_EQ(files_.DirectorySyncs().back().writesBefore, files_.WritesSeen());
  // Shows that the update did write, so the equality above is not met trivially.
  EXPECT_GT(files_.WritesSeen(), writesBeforeTheArchive);
  archive().Close();
  EXPECT_EQ(Bytes("D:\\B.UND"), "<missing>");
}

TEST_F(ArchiveUndoTest, ARecordWhoseNameCannotBeMadeDurableStopsTheUpdateUntouched) {
  // Makes SaveUndoRecord fail at its last step, after the record is written; it then removes the
  // file, hence the missing .UND below.
  files_.FailDirectorySync(".UND");
  EXPECT_NE(archive().BeginUpdate(), UpdateStart::kStarted);
  archive().Close();
  EXPECT_EQ(Bytes("D:\\B.BCK"), ArchiveBytes("old", Record(33, 3, 0, "QMX:\\OLD")));
  EXPECT_EQ(Bytes("D:\\B.UND"), "<missing>");
}

TEST_F(ArchiveUndoTest, ARemovalThatCannotBeMadeDurableIsNoCommit) {
  ASSERT_EQ(archive().BeginUpdate(), UpdateStart::kStarted);
  ASSERT_EQ(archive().AddPcFile("D:\\NEW.TXT", "QMX:\\NEW", false), AddPcFileResult::kOk);
  // Set only after BeginUpdate, whose own sync of the same name has to succeed.
  files_.FailDirectorySync(".UND");
  EXPECT_NE(archive().WriteDirectory(), DirectoryWrite::kWritten);
  archive().Close();
}

TEST_F(ArchiveTest, ANewArchivesNameIsSyncedWithItsDirectory) {
  Put("D:\\NEW.TXT", "new\r\n");
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\N.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  ASSERT_EQ(archive().AddPcFile("D:\\NEW.TXT", "QMX:\\NEW", false), AddPcFileResult::kOk);
  ASSERT_TRUE(files_.DirectorySyncs().empty());
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  ASSERT_EQ(files_.DirectorySyncs().size(), 1u);
  // The single sync names the archive itself, so no undo record was synced for it.
  EXPECT_EQ(files_.DirectorySyncs()[0].path, "D:\\N.BCK");
  archive().Close();
}

}  // namespace
}  // namespace zz
