/*
 * Exercises the direct append to a .LST file: open by the archive's name, append, close. The open
 * list and the remembered free space are shared state of the run, so the order of calls matters:
 * opening forces a new look at the drive, and closing makes later appends do nothing. Failures
 * while appending show as exit code 3, those of opening and closing as return values.
 */
#include "pcfiles/testing/list_file_fixture.h"

namespace zz {
namespace {

class CountingFreeBytes : public dos::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // Counts the question, then passes it on, so that sizes set on the wrapped file system still
  // apply.
  std::optional<uint32_t> FreeBytes(int drive) override {
    ++asked;
    return target().FreeBytes(drive);
  }
  int asked = 0;
};

class ListAppendTest : public ListFileTest {
 protected:
  // The room check asks about the drive of this name, not of the opened list; here both are on D:,
  // drive 4 in SetFreeBytes.
  void SetUp() override { Program().backupFileName = "D:\\B00.BCK"; }
};

TEST_F(ListAppendTest, AppendsUnchangedToTheListBesideTheArchive) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("B00.LST"), "QMX BACKUP List File - Version 1.0\r\n"));
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  AppendListDirect("; Following file replaced:\nQMX:\\100%s.H\t\t12\n");
  EXPECT_TRUE(CloseListDirect());
  AppendListDirect("after close: dropped");
  EXPECT_EQ(HostFile("B00.LST"),
            "QMX BACKUP List File - Version 1.0\r\n"
            "; Following file replaced:\r\nQMX:\\100%s.H\t\t12\r\n");
}

TEST_F(ListAppendTest, ClosingMakesTheListsNameDurable) {
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  AppendListDirect("x\n");
  EXPECT_TRUE(CloseListDirect());
  ASSERT_EQ(files_.DirectorySyncs().size(), 1u);
  EXPECT_EQ(files_.DirectorySyncs()[0].path, "D:\\B00.LST");

  // The list's data is closed without trouble here; the failed directory sync alone turns the
  // result false.
  files_.FailDirectorySync(".LST");
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  EXPECT_FALSE(CloseListDirect());
}

TEST_F(ListAppendTest, CreatesAMissingListAndFailsWithoutMedium) {
  ASSERT_EQ(OpenListForAppend("D:\\NEW.BCK"), 0);
  AppendListDirect("x\n");
  EXPECT_TRUE(CloseListDirect());
  EXPECT_EQ(HostFile("NEW.LST"), "x\r\n");
  EXPECT_EQ(OpenListForAppend("Q:\\NEW.BCK"), 1);
}

TEST_F(ListAppendTest, TooLittleRoomEndsWithExitCode3AndNoMessage) {
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  files_.SetFreeBytes(4, 5);
  // Four characters need 4 + 1 = 5 free bytes, just what there is; five characters would need 6.
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("1234"); }), std::nullopt);
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("12345"); }), 3);
  EXPECT_EQ(screen_.LineOutput(), "");
  EXPECT_TRUE(CloseListDirect());
  EXPECT_EQ(HostFile("B00.LST"), "1234");
}

TEST_F(ListAppendTest, LooksAtTheFreeSpaceAgainOnlyWhenTheRoomRunsShort) {
  CountingFreeBytes counting(files_);
  dos::ScopedFileSystem use(counting);
  const std::string line = "QMX:\\A.H\t\t1\n";  // 12 bytes
  files_.SetFreeBytes(4, 2 * 1024 * 1024);
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  for (int i = 0; i < 100; ++i) AppendListDirect(line);
  EXPECT_EQ(counting.asked, 1);

  // Reopening forces the second look. The room above 1 MiB then goes 40, 28, 16, 4; with 4 left
  // the next 12-byte line falls under the mark and causes the third look, which finds 12 bytes
  // where 13 are needed.
  files_.SetFreeBytes(4, 1024 * 1024 + 40);
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  for (int i = 0; i < 3; ++i) AppendListDirect(line);
  EXPECT_EQ(counting.asked, 2);
  files_.SetFreeBytes(4, 12);
  EXPECT_EQ(ExitCodeOf([&] { AppendListDirect(line); }), 3);
  EXPECT_EQ(counting.asked, 3);
}

TEST_F(ListAppendTest, AFailedWriteEndsWithExitCode3) {
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  files_.FailWrite(1, dos::Error::kIo);
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("lost\n"); }), 3);
}

}  // namespace
}  // namespace zz
