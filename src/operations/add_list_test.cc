#include "operations/add_list.h"

#include <optional>
#include <vector>

#include "operations/testing/offline_run_fixture.h"

namespace zz {
namespace {

class AddListTest : public OfflineRunTest {
 protected:
  AddListTest() {
    Put("ONE.H", "1\n");
    Put("TWO.H", "22\n");
  }

  struct Read {
    std::optional<AddListRead> result;  // none before the read
    std::vector<std::string> items;  // "pc path>target"
    std::string problems;            // the protocol, UTF-8
  };
  Read ReadList(std::string_view text) {
    Put("ADD.TXT", text);
    Protocol().Clear();
    std::vector<AddListItem> items;
    uint32_t total = 0;
    Read read;
    read.result = ReadAddList("D:\\ADD.TXT", items, total);
    for (const AddListItem& item : items) read.items.push_back(item.pcPath + ">" + item.target);
    read.problems = ProtocolText();
    return read;
  }
};

TEST_F(AddListTest, LinesAreReadWholeUpToABound) {
  const std::string blanks(70 * 1024, ' ');
  struct Case {
    std::string text;
    std::vector<std::string> items;
    std::string problem;  // expected in the protocol; empty: none at all
  } cases[] = {
      // A Ctrl-Z is data: the line behind it is read like any other.
      {"D:ONE.H QMX:\\A\x1A\r\nD:TWO.H QMX:\\B\r\n", {"D:ONE.H>QMX:\\A\x1A", "D:TWO.H>QMX:\\B"}, ""},
      {"\x1A QMX:\\Z\r\nD:TWO.H QMX:\\B\r\n", {"D:TWO.H>QMX:\\B"}, "\x1A nicht gefunden. Zeile: 1"},
      // One Ctrl-Z that ends the file is the old end-of-file mark, not a line.
      {"D:ONE.H QMX:\\A\r\n\x1A", {"D:ONE.H>QMX:\\A"}, ""},
      {"D:ONE.H QMX:\\A\x1A", {"D:ONE.H>QMX:\\A"}, ""},
      // A line beyond the bound is reported and skipped; the next one counts on.
      {blanks + "D:ONE.H QMX:\\A\r\nD:TWO.H QMX:\\B\r\n", {"D:TWO.H>QMX:\\B"},
       "Zeile zu lang: 1"},
      {"D:ONE.H QMX:\\A\r\n" + std::string(200 * 1024, 'x'), {"D:ONE.H>QMX:\\A"},
       "Zeile zu lang: 2"},
      {blanks.substr(0, 60 * 1024) + "D:ONE.H QMX:\\A\r\n", {"D:ONE.H>QMX:\\A"}, ""},
  };
  for (const Case& c : cases) {
    const Read read = ReadList(c.text);
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(read.result, AddListRead::kRead) << shown;
    EXPECT_EQ(read.items, c.items) << shown;
    if (c.problem.empty()) {
      EXPECT_EQ(read.problems, "") << shown;
    } else {
      EXPECT_NE(read.problems.find(c.problem), std::string::npos) << shown << read.problems;
    }
  }
}

TEST_F(AddListTest, APcFileOfFourGiBIsRefused) {
  {
    // Sparse: 4 GiB without writing them.
    std::unique_ptr<dos::Stream> file = dos::Files().Open("D:\\HUGE.DAT", "wb");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Seek(int64_t{1} << 32, dos::SeekFrom::kStart));
    ASSERT_EQ(file->Write("z"), 1u);
    ASSERT_TRUE(file->Close());
  }
  const Read read = ReadList("D:HUGE.DAT QMX:\\HUGE\r\nD:ONE.H QMX:\\A\r\n");
  EXPECT_EQ(read.items, (std::vector<std::string>{"D:ONE.H>QMX:\\A"}));
  EXPECT_NE(read.problems.find("D:HUGE.DAT zu groß (4 GByte). Zeile: 1"), std::string::npos)
      << read.problems;
}

TEST_F(AddListTest, EscapeEndsAnEndlessLine) {
  // As from a device that never ends a line: the run can still be stopped.
  Put("ADD.TXT", std::string(1024 * 1024, 'x'));
  keys_.Add(27);
  std::vector<AddListItem> items;
  uint32_t total = 0;
  EXPECT_EQ(ExitCodeOf([&] { ReadAddList("D:\\ADD.TXT", items, total); }), 2);
  EXPECT_EQ(keys_.Remaining(), 0u);
}

}  // namespace
}  // namespace zz
