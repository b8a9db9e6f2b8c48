/*
 * Writes small files on the host, loads them with LoadListFile and compares what lands in the
 * shared ReadList. Lines are taken out with TakeListLine, mostly through TakeAll, which drains the
 * list so that the next load in a test starts from nothing. The cases cover comments and blanks,
 * long lines, missing files, appended loads, and Ctrl-Z and NUL bytes.
 */
#include <vector>

#include "pcfiles/testing/list_file_fixture.h"

namespace zz {
namespace {

std::vector<std::string> TakeAll() {
  std::vector<std::string> lines;
  std::string line;
  // TakeListLine also answers true on an empty list, with an empty line, so without this check an
  // empty list would come back as one "".
  if (TheReadList().lines.empty()) return lines;
  bool last = false;
  while (!last) {
    last = TakeListLine(line);
    lines.push_back(line);
  }
  return lines;
}

using ListReaderTest = ListFileTest;

TEST_F(ListReaderTest, NormalisesCommentsAndBlanks) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("B00.LST"),
                                 "QMX BACKUP List File - Version 1.0\r\n"
                                 "; only a comment\r\n"
                                 "   \t  \r\n"
                                 "\r\n"
                                 "QMX:\\A.H\t\t412   ; with a comment\r\n"
                                 " \t[MEDIUM]\t \r\n"
                                 "Disk #3;\r\n"
                                 "unix line\n"
                                 "100% sure %s\r\n"
                                 "last without line end"));
  EXPECT_EQ(LoadListFile("D:\\b00.lst"), 0);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"QMX BACKUP List File - Version 1.0",
                                                 "QMX:\\A.H\t\t412", "[MEDIUM]", "Disk #3",
                                                 "unix line", "100% sure %s",
                                                 "last without line end"}));
}

TEST_F(ListReaderTest, ReadsLongLinesInPiecesOf254) {
  // 300 characters in all, so the line arrives as a full piece of 254 and a rest of 46, stored as
  // two list entries.
  std::string longLine(254, 'a');
  longLine += std::string(46, 'b');
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("L.LST"), longLine + "\r\nnext\r\n"));
  EXPECT_EQ(LoadListFile("D:\\L.LST"), 0);
  EXPECT_EQ(TakeAll(),
            (std::vector<std::string>{std::string(254, 'a'), std::string(46, 'b'), "next"}));
}

TEST_F(ListReaderTest, EmptyFilesGiveNoLinesAndMissingOnesFail) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("E.LST"), "; nothing\r\n \r\n\x1A"));
  EXPECT_EQ(LoadListFile("D:\\E.LST"), 0);
  EXPECT_TRUE(TheReadList().lines.empty());
  std::string line = "stale";
  EXPECT_TRUE(TakeListLine(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(LoadListFile("D:\\MISSING.LST"), 1);
  EXPECT_EQ(LoadListFile("Q:\\B00.LST"), 1);
}

TEST_F(ListReaderTest, LoadingAppendsAndDiscardFreesTheRest) {
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("ONE.LST"), "a\r\nb\r\n"));
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("TWO.LST"), "c\r\n"));
  EXPECT_EQ(LoadListFile("D:\\ONE.LST"), 0);
  std::string line;
  // False means more lines remain: b stays in the list, and the second load puts c behind it.
  EXPECT_FALSE(TakeListLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(LoadListFile("D:\\TWO.LST"), 0);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(LoadListFile("D:\\ONE.LST"), 0);
  DiscardReadList();
  EXPECT_TRUE(TheReadList().lines.empty());
}

TEST_F(ListReaderTest, OnlyACtrlZThatEndsTheFileIsDropped) {
  // Only the file's very last byte counts: of two closing Ctrl-Z the first stays as text. The
  // 253-character cases put the Ctrl-Z at the 254th and last place of a piece, where the reader
  // must know whether anything follows before dropping it.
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
    EXPECT_EQ(LoadListFile("D:\\Z.LST"), 0);
    EXPECT_EQ(TakeAll(), c.lines) << c.file;
  }
}

TEST_F(ListReaderTest, TextEndsAtANulByteAsInACString) {
  // The length is given because a plain C string would end at the first NUL; the 21 bytes run
  // through the final line break. The second line begins with a NUL, so it comes out empty and is
  // not stored.
  ASSERT_TRUE(dos::WriteHostFile(tmp_.File("N.LST"), std::string("QMX:\\A.H\0junk\r\n\0\r\nB\r\n", 21)));
  EXPECT_EQ(LoadListFile("D:\\N.LST"), 0);
  EXPECT_EQ(TakeAll(), (std::vector<std::string>{"QMX:\\A.H", "B"}));
}

}  // namespace
}  // namespace zz
