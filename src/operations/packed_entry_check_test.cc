#include "operations/packed_entry_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/testing/hc01_reference.h"
#include "console/console_operator.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/testing/archive_fixture.h"

namespace zz {
namespace {

using Verdict = PackedEntryCheck::Verdict;

class PackedEntryCheckTest : public ArchiveTest {
 protected:
  // Writes D:\P.BCK with `stream` as the data of QMX:\P.H and a file behind it, and
  // leaves the archive open for reading, standing at that data.
  uint32_t Prepare(const std::vector<uint8_t>& stream) {
    FreshArchive();
    EXPECT_EQ(archive().Open("D:\\P.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
    file_ = archive().BeginFile("QMX:\\P.H");
    EXPECT_TRUE(file_->Append(stream.data(), stream.size()));
    EXPECT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
    file_ = archive().BeginFile("QMX:\\NEXT.H");
    EXPECT_TRUE(file_->Append("next", 4));
    EXPECT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
    EXPECT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
    EXPECT_TRUE(archive().Close());
    FreshArchive();
    EXPECT_EQ(archive().Open("D:\\P.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
    uint32_t size = 0;
    uint16_t continued = 0;
    EXPECT_EQ(archive().FindEntry("QMX:\\P.H", size, continued), EntryLookup::kFound);
    return size;
  }
};

TEST_F(PackedEntryCheckTest, TellsAWholeEntryFromADamagedOneAndOneOfAnotherSize) {
  const std::vector<uint8_t> input = hc01::testing::TextBytes(30000);
  const std::vector<uint8_t> stream = hc01::testing::PackByReference(input).stream;
  const uint32_t listed = static_cast<uint32_t>(input.size());
  std::vector<uint8_t> badCode = stream;
  for (size_t i = 4; i < 8; ++i) badCode[i] = 0xFF;  // far above any code defined yet
  std::vector<uint8_t> foreign = stream;
  foreign[0] = 'X';
  const std::vector<uint8_t> cut(stream.begin(), stream.begin() + stream.size() / 2);
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::optional<uint32_t> listed;
    Verdict verdict;
  } cases[] = {
      {"whole", stream, listed, Verdict::kWhole},
      {"whole, no size listed", stream, std::nullopt, Verdict::kWhole},
      {"listed one byte longer", stream, listed + 1, Verdict::kWrongSize},
      {"listed with its stored size, as a rebuilt list does", cut,
       static_cast<uint32_t>(cut.size()), Verdict::kWhole},
      {"cut in half", cut, listed, Verdict::kWrongSize},
      {"a damaged code", badCode, listed, Verdict::kDamaged},
      {"no HC01 stream", foreign, std::nullopt, Verdict::kDamaged},
      {"an empty file", {}, 0, Verdict::kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t size = Prepare(c.stream);
    const PackedEntryCheck check = CheckPackedEntry(archive(), "QMX:\\P.H", size, c.listed);
    EXPECT_EQ(check.verdict, c.verdict);
    // The archive stands at the entry's data again, for the send.
    std::vector<uint8_t> again(size);
    EXPECT_EQ(archive().Read(again.data(), again.size()), size);
    EXPECT_EQ(again, c.stream);
    archive().Close();
  }
}

TEST_F(PackedEntryCheckTest, TheDamageTextGivesBothSizesWhereTheyDiffer) {
  EXPECT_EQ(PackedEntryDamage({Verdict::kWrongSize, 120}, 300),
            "Gepackte Daten im Backup ergeben 120 statt der gelisteten 300 Byte");
  EXPECT_EQ(PackedEntryDamage({Verdict::kDamaged, 0}, 300),
            "Gepackte Daten im Backup besch\x84" "digt: nicht \x81" "bertragen");
}

}  // namespace
}  // namespace zz
