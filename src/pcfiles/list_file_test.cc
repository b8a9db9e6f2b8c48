/*
 * Exercises reading list files back and appending to them directly, on host files that the program
 * sees on drive D:. The reading tests load a file into the run's shared ReadList and drain it
 * through TakeListLine. The append tests open the .LST beside an archive name, append and close,
 * then compare the host file's bytes. Where an append may end the program, ExitCodeOf yields the
 * exit code, or nullopt when the append returned.
 */
#include <optional>
#include <vector>

#include "pcfiles/testing/list_file_fixture.h"

namespace zz {
namespace {

std::vector<std::string> TakeAll() {
  std::vector<std::string> lines;
  std::string line;
  // TakeListLine reports an empty list as a cleared line with result true, so without this check
  // an empty list would come back as one empty string.
  if (TheReadList().lines.empty()) return lines;
  bool last = false;
  while (!last) {
    last = TakeListLine(line);
    lines.push_back(line);
  }
  return lines;
}

using ListReaderTest = ListFileTest;

// The semicolon in "A;B.H" stands before the two tabs and is not the first text, so the search for
// a comment starts again at the tabs. A line that begins with ";" is dropped whole, even with two
// tabs further on.
TEST_F(ListReaderTest, NormalisesCommentsAndBlanks) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("B00.LST"),
                                 "QMX BACKUP List File - Version 1.0\r\n"
                                 "; only a comment\r\n"
                                 "   \t  \r\n"
                                 "\r\n"
                                 "QMX:\\A.H\t\t412   ; with a comment\r\n"
                                 "QMX:\\A;B.H\t\t5 ; a name with a semicolon\r\n"
                                 "  ; a comment with\t\ttabs\r\n"
                                 " \t[MEDIUM]\t \r\n"
                                 "Disk #3;\r\n"
                                 "unix line\n"
                                 "100% sure %s\r\n"
                                 "last without line end"));
  EXPECT_EQ(LoadListFile("D:\\b00.lst"), ListLoad::kLoaded);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"QMX BACKUP List File - Version 1.0",
                                                 "QMX:\\A.H\t\t412", "QMX:\\A;B.H\t\t5",
                                                 "[MEDIUM]", "Disk #3", "unix line",
                                                 "100% sure %s", "last without line end"}));
}

TEST(ListEntryPathTest, TakesThePathUpToTheWrittenTabsOrElseTheFirstBlank) {
  struct Case {
    const char* line;
    const char* path;
  } cases[] = {
      {"QMX:\\A.H\t\t412", "QMX:\\A.H"},
      {"QMX:\\B C.H\t\t6", "QMX:\\B C.H"},          // a blank inside a control name
      {"QMX:\\SUB DIR\\D.H\t\t4", "QMX:\\SUB DIR\\D.H"},
      {"QMX:\\A.H 412", "QMX:\\A.H"},                // written by hand
      {"QMX:\\A.H\t412", "QMX:\\A.H"},
      {"QMX:\\A.H", "QMX:\\A.H"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListEntryPath(c.line), c.path) << c.line;
}

// 4294967296 has ten digits, passes the digit count and fails the 32-bit limit. The twenty-digit
// number is turned away by its length, before std::stoull could throw on it.
TEST(ListEntrySizeTest, TakesTheNumberAfterThePathOrNoneWhereThereIsNone) {
  struct Case {
    const char* line;
    std::optional<uint32_t> size;
  } cases[] = {
      {"QMX:\\A.H\t\t412", 412},
      {"QMX:\\B C.H\t\t0", 0},
      {"QMX:\\A.H 17 more", 17},
      {"QMX:\\A.H\t\t4294967295", 4294967295u},
      {"QMX:\\A.H\t\t4294967296", std::nullopt},  // no file is this large
      {"QMX:\\A.H\t\t99999999999999999999", std::nullopt},
      {"QMX:\\A.H", std::nullopt},
      {"QMX:\\A.H\t\tx12", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ListEntrySize(c.line), c.size) << c.line;
}

// The 300 characters come back as pieces of 254 and 46, and the short rest is not joined with the
// next line.
TEST_F(ListReaderTest, ReadsLongLinesInPiecesOf254) {
  std::string longLine(254, 'a');
  longLine += std::string(46, 'b');
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("L.LST"), longLine + "\r\nnext\r\n"));
  EXPECT_EQ(LoadListFile("D:\\L.LST"), ListLoad::kLoaded);
  EXPECT_EQ(TakeAll(),
            (std::vector<std::string>{std::string(254, 'a'), std::string(46, 'b'), "next"}));
}

TEST_F(ListReaderTest, EmptyFilesGiveNoLinesAndMissingOnesFail) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("E.LST"), "; nothing\r\n \r\n\x1A"));
  EXPECT_EQ(LoadListFile("D:\\E.LST"), ListLoad::kLoaded);
  EXPECT_TRUE(TheReadList().lines.empty());
  // A stale value shows that taking from an empty list clears the caller's string instead of
  // leaving it.
  std::string line = "stale";
  EXPECT_TRUE(TakeListLine(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(LoadListFile("D:\\MISSING.LST"), ListLoad::kCannotOpen);
  EXPECT_EQ(LoadListFile("Q:\\B00.LST"), ListLoad::kCannotOpen);
}

// After "a" is taken, "b" is still queued, and the second load puts "c" behind it: loading never
// clears what is there.
TEST_F(ListReaderTest, LoadingAppendsAndDiscardFreesTheRest) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("ONE.LST"), "a\r\nb\r\n"));
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("TWO.LST"), "c\r\n"));
  EXPECT_EQ(LoadListFile("D:\\ONE.LST"), ListLoad::kLoaded);
  std::string line;
  EXPECT_FALSE(TakeListLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(LoadListFile("D:\\TWO.LST"), ListLoad::kLoaded);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(LoadListFile("D:\\ONE.LST"), ListLoad::kLoaded);
  DiscardReadList();
  EXPECT_TRUE(TheReadList().lines.empty());
}

// With 253 letters the Ctrl-Z is the 254th character and fills the piece exactly, so whether it is
// dropped depends on whether another byte follows. The literal before "b" is split because b is a
// hex digit and would otherwise join the escape.
TEST_F(ListReaderTest, OnlyACtrlZThatEndsTheFileIsDropped) {
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\r\nB\r\n\x1A", {"A", "B"}},
      {"A\r\nB\x1A", {"A", "B"}},
      {"A\x1A\r\nB\r\n", {"A\x1A", "B"}},
      {"A\r\n\x1A\r\nB\r\n", {"A", "\x1A", "B"}},
      {"A\r\n\x1A\x1A", {"A", "\x1A"}},
      {std::string(253, 'a') + "\x1A", {std::string(253, 'a')}},
      {std::string(253, 'a') + "\x1A" "b", {std::string(253, 'a') + "\x1A", "b"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dos::WriteHostFile(tmp_.File("Z.LST"), c.file));
    EXPECT_EQ(LoadListFile("D:\\Z.LST"), ListLoad::kLoaded);
    EXPECT_EQ(TakeAll(), c.lines) << c.file;
  }
}

TEST_F(ListReaderTest, TextEndsAtANulByteAsInACString) {
  // The explicit length of 21 keeps the NUL bytes, at which the string would otherwise end. The
  // second line starts with NUL, so nothing is left of it and it is dropped.
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("N.LST"), std::string("QMX:\\A.H\0junk\r\n\0\r\nB\r\n", 21)));
  EXPECT_EQ(LoadListFile("D:\\N.LST"), ListLoad::kLoaded);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"QMX:\\A.H", "B"}));
}


// Counts the questions for free space and passes each on to the wrapped file system, so the
// answers stay those set on the fixture.
class CountingFreeBytes : public dos::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  std::optional<uint32_t> FreeBytes(int drive) override {
    ++asked;
    return target().FreeBytes(drive);
  }
  int asked = 0;
};

class ListAppendTest : public ListFileTest {
 protected:
  // The room check asks for the drive of this name, not that of the list, so it has to be set
  // before the first append.
  void SetUp() override { Program().backupFileName = "D:\\B00.BCK"; }
};

TEST_F(ListAppendTest, AppendsUnchangedToTheListBesideTheArchive) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("B00.LST"), "QMX BACKUP List File - Version 1.0\r\n"));
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), ListOpen::kOpened);
  // The "%s" must arrive as written, since the text is no format string; only "\n" becomes "\r\n"
  // in text mode.
  AppendListDirect("; Following file replaced:\nQMX:\\100%s.H\t\t12\n");
  EXPECT_TRUE(CloseListDirect());
  AppendListDirect("after close: dropped");
  EXPECT_EQ(HostFile("B00.LST"),
            "QMX BACKUP List File - Version 1.0\r\n"
            "; Following file replaced:\r\nQMX:\\100%s.H\t\t12\r\n");
}

TEST_F(ListAppendTest, ClosingMakesTheListsNameDurable) {
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), ListOpen::kOpened);
  AppendListDirect("x\n");
  EXPECT_TRUE(CloseListDirect());
  ASSERT_EQ(files_.DirectorySyncs().size(), 1u);
  EXPECT_EQ(files_.DirectorySyncs()[0].path, "D:\\B00.LST");

  // The close itself can succeed here: the failed directory sync alone turns the result false.
  files_.FailDirectorySync(".LST");
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), ListOpen::kOpened);
  EXPECT_FALSE(CloseListDirect());
}

TEST_F(ListAppendTest, CreatesAMissingListAndFailsWithoutMedium) {
  ASSERT_EQ(OpenListForAppend("D:\\NEW.BCK"), ListOpen::kOpened);
  AppendListDirect("x\n");
  EXPECT_TRUE(CloseListDirect());
  EXPECT_EQ(HostFile("NEW.LST"), "x\r\n");
  EXPECT_EQ(OpenListForAppend("Q:\\NEW.BCK"), ListOpen::kCannotOpen);
}

TEST_F(ListAppendTest, TooLittleRoomEndsWithExitCode3AndNoMessage) {
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), ListOpen::kOpened);
  // An append needs its length plus one byte: four characters just fit into 5 free bytes, five
  // would need 6.
  files_.SetFreeBytes(4, 5);
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("1234"); }), std::nullopt);
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("12345"); }), 3);
  EXPECT_EQ(screen_.LineOutput(), "");
  EXPECT_TRUE(CloseListDirect());
  EXPECT_EQ(HostFile("B00.LST"), "1234");
}

TEST_F(ListAppendTest, LooksAtTheFreeSpaceAgainOnlyWhenTheRoomRunsShort) {
  CountingFreeBytes counting(files_);
  // Declared after the counter, so it is destroyed first and never outlives the object it refers
  // to.
  dos::ScopedFileSystem use(counting);
  const std::string line = "QMX:\\A.H\t\t1\n";  // 12 bytes
  files_.SetFreeBytes(4, 2 * 1024 * 1024);
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), ListOpen::kOpened);
  // The lines take 1200 bytes of 2 MiB, which leaves the room far above the 1 MiB threshold, so
  // the first look serves them all.
  for (int i = 0; i < 100; ++i) AppendListDirect(line);
  EXPECT_EQ(counting.asked, 1);

  // Opening again forces a second look, which finds 1048616 bytes. A 12-byte line is trusted down
  // to 1048588: the three lines see 1048616, 1048604 and 1048592 and leave 1048580.
  files_.SetFreeBytes(4, 1024 * 1024 + 40);
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), ListOpen::kOpened);
  for (int i = 0; i < 3; ++i) AppendListDirect(line);
  EXPECT_EQ(counting.asked, 2);
  // The fourth line finds 1048580, below the threshold, and looks again; 12 free bytes are one
  // short of the 13 it needs.
  files_.SetFreeBytes(4, 12);
  EXPECT_EQ(ExitCodeOf([&] { AppendListDirect(line); }), 3);
  EXPECT_EQ(counting.asked, 3);
}

TEST_F(ListAppendTest, AFailedWriteEndsWithExitCode3) {
  ASSERT_EQ(OpenListForAppend("D:\\B00.BCK"), ListOpen::kOpened);
  files_.FailWrite(1, dos::Error::kIo);
  // The error has to show in the append itself, which checks both the write and the flush, and not
  // only at closing.
  EXPECT_EQ(ExitCodeOf([] { AppendListDirect("lost\n"); }), 3);
}

}  // namespace
}  // namespace zz
