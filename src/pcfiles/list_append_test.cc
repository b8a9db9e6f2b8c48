#include "pcfiles/list_file_test_support.h"

namespace zz {
namespace {

class ListAppendTest : public ListFileTest {
 protected:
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
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("1234"); }), std::nullopt);
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("12345"); }), 3);
  EXPECT_EQ(screen_.LineOutput(), "");
  EXPECT_TRUE(CloseListDirect());
  EXPECT_EQ(HostFile("B00.LST"), "1234");
}

TEST_F(ListAppendTest, AFailedWriteEndsWithExitCode3) {
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), 0);
  files_.FailWrite(1, dos::Error::kIo);
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("lost\n"); }), 3);
}

}  // namespace
}  // namespace zz
