/*
 * Checks how an archive's directory is read, searched, marked and rewritten, down to exact byte
 * positions. Intact archives come from WriteArchive, which goes through the real write path;
 * damaged or unusual ones are put together with ArchiveBytes and Record, so that expected offsets
 * can be counted by hand from the end of the 33-byte header. An archive is opened before its
 * directory is used: ReadDirectory then fills the list behind Directory(), while FindEntry and
 * TiltEntry search the records in the file. DataOf joins a lookup and the read behind it into one
 * string to compare.
 */
#include "pcfiles/backup_archive.h"
#include "pcfiles/archive_directory.h"

#include <gtest/gtest.h>

#include "pcfiles/testing/archive_fixture.h"
#include "platform/dos/testing/memory_stream.h"

namespace zz {
namespace {

class ArchiveDirectoryTest : public ArchiveTest {
 protected:
  // Backs up (name, data) pairs into D:\B.BCK.
  void WriteArchive(std::initializer_list<std::pair<const char*, std::string>> files) {
    // A failed ASSERT leaves this helper only, not the test that called it, so a test may run on
    // with a half-written archive; look at the first failure reported.
    FreshArchive();
    ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
    for (const auto& [name, data] : files) {
      file_ = archive().BeginFile(name);
      ASSERT_TRUE(file_->Append(data.data(), data.size()));
      // Finish is what adds the entry. Bytes appended without it would lie in the file with no
      // record naming them.
      ASSERT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
    }
    // Must come before Close: until then the header still holds "0000" and the archive reads as
    // empty.
    ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
    ASSERT_TRUE(archive().Close());
  }

  std::string DataOf(std::string_view name) {
    uint32_t size = 0;
    uint16_t continued = 0;
    if (archive().FindEntry(name, size, continued) != EntryLookup::kFound) return "<none>";
    std::string data(size, '\0');
    // FindEntry has left the position at the entry's data, so Read starts there. Cutting the
    // string to the count read makes a short read show up as missing bytes rather than as NULs.
    data.resize(archive().Read(data.data(), size));
    return data;
  }
};

TEST_F(ArchiveDirectoryTest, EmptyFileHasSizeZeroAtTheNextFilesOffset) {
  // E takes no bytes, so F also starts at 33; F's two bytes end at 35, where G and the directory
  // both start.
  WriteArchive({{"QMX:\\E", ""}, {"QMX:\\F", "xy"}, {"QMX:\\G", ""}});
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  const auto& d = archive().Directory();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].dataOffset, 33u);
  EXPECT_EQ(d[0].size, 0u);
  EXPECT_EQ(d[1].dataOffset, 33u);
  EXPECT_EQ(d[2].dataOffset, 35u);  // where the directory begins
  EXPECT_EQ(d[2].size, 0u);
  EXPECT_EQ(archive().CurrentShape()->position, 35) << "left at the directory for updates";
  EXPECT_EQ(DataOf("QMX:\\E"), "");
}

TEST_F(ArchiveDirectoryTest, DuplicateNamesFirstLiveOneWins) {
  WriteArchive({{"QMX:\\A", "one"}, {"QMX:\\B", "bee"}, {"QMX:\\A", "two"}});
  const size_t length = Bytes("D:\\B.BCK").size();
  FreshArchive();
  // This is not a read mode, so each lookup searches the records on the file instead of a kept
  // index. That is why DataOf sees a tilt at once.
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdateExisting), OpenArchiveResult::kOk);
  EXPECT_EQ(DataOf("QMX:\\A"), "one");
  // One byte more than "bee" holds: the read runs from 36 into "two" and stops at 40, where no
  // entry or record begins. A tilt that failed to restore the position would hardly end there by
  // chance.
  char bee[4];
  uint32_t size = 0;
  uint16_t continued = 0;
  ASSERT_EQ(archive().FindEntry("QMX:\\B", size, continued), EntryLookup::kFound);
  ASSERT_EQ(archive().Read(bee, sizeof bee), sizeof bee);  // at 36 + 4
  EXPECT_EQ(archive().TiltEntry("QMX:\\A"), TiltResult::kOk);
  EXPECT_EQ(archive().CurrentShape()->position, 40) << "position restored";
  EXPECT_EQ(DataOf("QMX:\\A"), "two");
  EXPECT_EQ(archive().TiltEntry("QMX:\\A"), TiltResult::kOk);
  EXPECT_EQ(archive().TiltEntry("QMX:\\A"), TiltResult::kNotFound);
  EXPECT_EQ(DataOf("QMX:\\A"), "<none>");
  EXPECT_EQ(DataOf("QMX:\\B"), "bee");
  archive().Close();

  const std::string bytes = Bytes("D:\\B.BCK");
  EXPECT_EQ(bytes.size(), length) << "a tilt keeps the length";
  // The mark overwrites just the first byte of the name, here the Q; the rest of the record stays
  // as it was.
  EXPECT_NE(bytes.find("\xFAMX:\\A"), std::string::npos);
  EXPECT_NE(bytes.find("onebeetwo"), std::string::npos) << "the data stay";

  // The rebuilt directory still holds the deleted entries, marked.
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  ASSERT_EQ(archive().Directory().size(), 3u);
  EXPECT_TRUE(archive().Directory()[0].Deleted());
  EXPECT_FALSE(archive().Directory()[1].Deleted());
  EXPECT_TRUE(archive().Directory()[2].Deleted());
}

TEST_F(ArchiveDirectoryTest, MarkEntryReplacedTakesTheFirstLiveEntry) {
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  for (const char* data : {"a", "b"}) {  // two entries QMX:\A at 33 and 34
    file_ = archive().BeginFile("QMX:\\A");
    ASSERT_TRUE(file_->Append(data, 1));
    ASSERT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
  }
  // MarkEntryReplaced spares the entry that the last AddPcFile added. These two went in through
  // BeginFile and Finish, so neither is spared and the third call finds nothing live.
  EXPECT_EQ(archive().MarkEntryReplaced("QMX:\\A"), ReplaceMark::kMarked);
  EXPECT_TRUE(archive().Directory()[0].Deleted());
  EXPECT_EQ(archive().MarkEntryReplaced("QMX:\\A"), ReplaceMark::kMarked);
  EXPECT_TRUE(archive().Directory()[1].Deleted());
  EXPECT_EQ(archive().MarkEntryReplaced("QMX:\\A"), ReplaceMark::kNoneFound);
}

TEST_F(ArchiveDirectoryTest, ReadingStopsAfterAContinuedEntry) {
  // The third record is well formed, so only the continued flag of 1 on the second can keep it
  // out: a file that goes on on the next medium is the last entry of this one.
  Put("D:\\B.BCK", ArchiveBytes("abcdef", Record(33, 2, 0, "QMX:\\A") +
                                              Record(35, 4, 1, "QMX:\\BIG") +
                                              Record(39, 0, 0, "QMX:\\NEVER")));
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  EXPECT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kContinued);
  ASSERT_EQ(archive().Directory().size(), 2u);
  EXPECT_EQ(archive().Directory()[1].name, "QMX:\\BIG");
  EXPECT_EQ(archive().Directory()[1].continuedFlag, 1);
}

// Damaged directories: the right result, the entries before the damage kept.
TEST_F(ArchiveDirectoryTest, DamagedDirectories) {
  const std::string good = Record(33, 2, 0, "QMX:\\A");
  const std::string longName(80, 'L');
  using enum archive::DirectoryResult;
  // The entry count shows how far reading got. With the overlong name it is 1 although a good
  // record follows, since ReadRecords stops there. "Cut inside the data" keeps 34 bytes while the
  // directory should start at 35, so the offset lies past the end and is not the "0000" value.
  struct Case {
    const char* what;
    std::string file;
    archive::DirectoryResult result;
    size_t entries;
  } cases[] = {
      {"record cut short", ArchiveBytes("ab", good + U32(33) + "\x01"), kDamaged, 1},
      {"one stray byte", ArchiveBytes("ab", good + "\x21"), kComplete, 1},
      {"three stray bytes", ArchiveBytes("ab", good + "\x21\x00\x00"), kComplete, 1},
      {"fixed part cut short", ArchiveBytes("ab", good + U32(33) + "\x01\0"), kDamaged, 1},
      {"name without NUL", ArchiveBytes("ab", good + Record(33, 1, 0, "QMX").substr(0, 12)),
       kNameCut, 1},
      {"name over 79", ArchiveBytes("ab", good + Record(33, 1, 0, longName) + good), kDamaged, 1},
      {"offset past the end", ArchiveBytes("ab", good, false, U32(5000)), kDamaged, 0},
      {"cut inside the data", ArchiveBytes("ab", good).substr(0, 34), kDamaged, 0},
      {"unfinished", ArchiveBytes("ab", good, false, "0000"), kComplete, 0},
      {"offset into the header", ArchiveBytes("ab", good, false, U32(4)), kDamaged, 0},
      // The bound itself: a directory starts at the header's end at the earliest. Read
      // from one byte before, the offset's last byte would begin a record of the name.
      {"offset one short of the header's end",
       std::string(archive::kPlainMagic) + U32(32) + std::string("\x21\0\0", 3) + U32(2) +
           std::string(2, '\0') + "QMX:\\A" + '\0',
       kDamaged, 0},
      {"offset at the header's end", std::string(archive::kPlainMagic) + U32(33) + good,
       kComplete, 1},
      {"header cut short", std::string(archive::kPlainMagic) + "\x21", kDamaged, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("D:\\B.BCK", c.file);
    FreshArchive();
    ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
    EXPECT_EQ(archive().ReadDirectory(), c.result);
    EXPECT_EQ(archive().Directory().size(), c.entries);
    // Left unset because FindEntry fills them only from a record it finds, and only its result is
    // checked here.
    uint32_t size;
    uint16_t flag;
    // The lookup builds its own index from the file, so a good record ahead of the damage is found
    // even when ReadDirectory reports kDamaged.
    EXPECT_EQ(archive().FindEntry("QMX:\\A", size, flag),
              c.entries > 0 ? EntryLookup::kFound : EntryLookup::kNotFound);
    archive().Close();
  }
}

TEST_F(ArchiveDirectoryTest, LookupsPassOverAnOverlongName) {
  Put("D:\\B.BCK", ArchiveBytes("abc", Record(33, 1, 0, std::string(120, 'L')) +
                                           Record(34, 2, 0, "QMX:\\B")));
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdateExisting), OpenArchiveResult::kOk);
  // Cutting the stored 120 characters down to the limit of 79 would make this name match; an
  // overlong record must be skipped whole.
  EXPECT_EQ(DataOf(std::string(79, 'L')), "<none>");
  EXPECT_EQ(DataOf("QMX:\\B"), "bc");
  EXPECT_EQ(archive().TiltEntry("QMX:\\B"), TiltResult::kOk);
}

TEST_F(ArchiveDirectoryTest, ReadModeLookupsTakeTheFirstLiveEntryOfTheFileOpenNow) {
  Put("D:\\B.BCK", ArchiveBytes("abcd", Record(33, 1, 0, "\xFAMX:\\A") +
                                            Record(34, 1, 0, "QMX:\\A") +
                                            Record(35, 2, 0, "QMX:\\A")));
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  EXPECT_EQ(DataOf("QMX:\\A"), "b");
  // The second lookup is answered from the index that the first one built.
  EXPECT_EQ(DataOf("QMX:\\A"), "b");
  // Another medium in the drive: its own directory counts.
  Put("D:\\B.BCK", ArchiveBytes("xy", Record(33, 2, 0, "QMX:\\A")));
  // Opened again without a fresh archive, so an index left from the first file would show: its
  // entry at 34 with size 1 would give "y" instead of "xy".
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  EXPECT_EQ(DataOf("QMX:\\A"), "xy");
}

TEST_F(ArchiveDirectoryTest, UpdatingAnUnfinishedArchiveAppendsBehindItsData) {
  Put("D:\\B.BCK", ArchiveBytes("orphaned", "", false, "0000"));
  Put("D:\\NEW.TXT", "new\r\n");
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
  // Finding "0000", ReadDirectory leaves the position at the end of the file, 33 + 8 = 41, and the
  // new data start there. The stored text is 4 bytes, as CR LF became LF.
  ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  ASSERT_EQ(archive().AddPcFile("D:\\NEW.TXT", "QMX:\\NEW", false), AddPcFileResult::kOk);
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  archive().Close();
  EXPECT_EQ(Bytes("D:\\B.BCK"),
            ArchiveBytes("orphanednew\n", Record(41, 4, 0, "QMX:\\NEW")));
}

// Every prefix of a valid archive reads or reports damage, never more.
TEST_F(ArchiveDirectoryTest, TruncatedArchivesNeverMisread) {
  WriteArchive({{"QMX:\\A", "one"}, {"QMX:\\PROG\\B.H", "two"}});
  const std::string full = Bytes("D:\\B.BCK");
  // The full length is left out on purpose: the second record ends with the file's last byte, so
  // each shorter prefix lacks at least its NUL and the lookup below must fail.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    MemoryStream stream(full.substr(0, cut));
    std::vector<ArchiveEntry> entries;
    uint32_t offset = 0;
    if (archive::SeekToDirectory(stream, &offset)) {
      using enum archive::DirectoryResult;
      const archive::DirectoryResult rc = archive::ReadRecords(stream, offset, entries);
      // kContinued is not allowed, as neither entry has the flag set. kComplete is right where the
      // cut falls exactly between the two records.
      EXPECT_TRUE(rc == kComplete || rc == kDamaged || rc == kNameCut) << static_cast<int>(rc);
    }
    EXPECT_LE(entries.size(), 2u);
    EXPECT_FALSE(archive::FindRecord(stream, "QMX:\\PROG\\B.H").has_value());
  }
}

}  // namespace
}  // namespace zz
