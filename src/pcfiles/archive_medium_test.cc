#include <gtest/gtest.h>

#include "pcfiles/backup_archive.h"
#include "pcfiles/testing/archive_fixture.h"

namespace zz {
namespace {

class ReserveSpaceTest : public ArchiveTest {
 protected:
  static constexpr int kFloppy = 1;

  // A backup onto A: with `free` bytes on the first medium, writing the current file
  // "QMX:\BIG" after one stored file "QMX:\S" of 10 bytes.
  void StartBackup(uint32_t free) {
    files_.SetFreeBytes(kFloppy, free);
    FreshArchive();
    ASSERT_EQ(archive().Open("A:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
    file_ = archive().BeginFile("QMX:\\S");
    ASSERT_EQ(file_->ReserveSpace(10), SpaceReservation::kReserved);
    ASSERT_TRUE(file_->Append("0123456789", 10));
    ASSERT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
    file_ = archive().BeginFile("QMX:\\BIG");
  }
  // The room the first block of BIG needs besides itself: the records so far and the
  // reserve.
  static constexpr uint32_t kOverhead = (6 + 11) + 94;

  int Prompts() const { return static_cast<int>(archiveOperator_.Asked().size()); }
  std::string PromptedMedia() const {
    std::string out;
    for (const auto& [medium, request] : archiveOperator_.Asked()) out += std::to_string(medium);
    return out;
  }
};

TEST_F(ReserveSpaceTest, FitTestIsStrictOnTheCurrentMedium) {
  const uint32_t block = 100;
  // Free after the header and the first file: exactly block + overhead + 1.
  StartBackup(33 + 10 + block + kOverhead + 1);
  EXPECT_EQ(file_->ReserveSpace(block), SpaceReservation::kReserved);
  EXPECT_EQ(Prompts(), 0);
  EXPECT_EQ(archive().FreeSpace(), kOverhead + 1);

  // Exactly block + overhead: does not fit.
  StartBackup(33 + 10 + block + kOverhead);
  keys_.Press('A');
  EXPECT_EQ(file_->ReserveSpace(block), SpaceReservation::kAborted);
  EXPECT_EQ(PromptedMedia(), "2");
}

TEST_F(ReserveSpaceTest, BlockSpreadsTheFileOverTwoMedia) {
  const uint32_t block = 100;
  StartBackup(33 + 10 + 50 + kOverhead + 1);  // 50 bytes of BIG fit on medium 1
  ASSERT_EQ(file_->ReserveSpace(50), SpaceReservation::kReserved);
  ASSERT_TRUE(file_->Append(std::string(50, 'b').data(), 50));
  // Medium 2 has exactly room for the block, the records so far and the reserve:
  // the test there is not strict. Records: S, the first part of BIG.
  const uint32_t records = (6 + 11) + (8 + 11);
  keys_.Press('W', [&] {
    Shelve("medium1");
    files_.SetFreeBytes(kFloppy, 33 + block + records + 94);
  });
  ASSERT_EQ(file_->ReserveSpace(block), SpaceReservation::kReserved);
  EXPECT_EQ(PromptedMedia(), "2");
  EXPECT_EQ(archive().FreeSpace(), records + 94);
  MediumNumber medium = 0;
  EXPECT_TRUE(archive().TakeMediumChange(medium));
  EXPECT_EQ(medium, 2);
  EXPECT_FALSE(archive().TakeMediumChange(medium)) << "each change is reported once";
  EXPECT_EQ(medium, 2);

  ASSERT_TRUE(file_->Append(std::string(block, 'c').data(), block));
  ASSERT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  archive().Close();

  EXPECT_EQ(Shelf("medium1"),
            ArchiveBytes("0123456789" + std::string(50, 'b'),
                         Record(33, 10, 0, "QMX:\\S") + Record(43, 50, 1, "QMX:\\BIG")));
  EXPECT_EQ(Bytes("A:\\B.BCK"),
            ArchiveBytes(std::string(block, 'c'), Record(33, block, 0, "QMX:\\BIG")));

  // Medium 1 read back ends with the continued entry.
  dos::WriteHostFile(tmp_.File("floppy/B.BCK"), Shelf("medium1"));
  FreshArchive();
  ASSERT_EQ(archive().Open("A:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  EXPECT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kContinued);
  EXPECT_EQ(archive().Directory().size(), 2u);
}

TEST_F(ReserveSpaceTest, NewMediumTooSmallIsDeletedAndAskedForAgain) {
  const uint32_t block = 100;
  StartBackup(33 + 10 + kOverhead);
  const uint32_t needed = 33 + block + (6 + 11) + (8 + 11) + 94;
  keys_.Press('W', [&] {
    Shelve("medium1");
    files_.SetFreeBytes(kFloppy, needed - 1);
  });
  keys_.Press('W', [&] {
    EXPECT_FALSE(host_.Exists("A:\\B.BCK")) << "the too small medium's file is deleted";
    files_.SetFreeBytes(kFloppy, needed);
  });
  ASSERT_EQ(file_->ReserveSpace(block), SpaceReservation::kReserved);
  EXPECT_EQ(PromptedMedia(), "22");
  MediumNumber medium = 0;
  EXPECT_TRUE(archive().TakeMediumChange(medium));
  EXPECT_EQ(medium, 2);
  EXPECT_EQ(file_->Offset(), 33u);
  EXPECT_EQ(Bytes("A:\\B.BCK"), std::string(archive::kPlainMagic) + "0000");
}

TEST_F(ReserveSpaceTest, TheSameMediumOfferedAgainIsNotOverwritten) {
  StartBackup(33 + 10 + kOverhead);
  files_.SetFreeBytes(kFloppy, 100000);
  keys_.Press('W');  // nothing changed
  keys_.Press('W', [&] { Shelve("medium1"); });
  ASSERT_EQ(file_->ReserveSpace(100), SpaceReservation::kReserved);
  EXPECT_EQ(PromptedMedia(), "22");
  EXPECT_EQ(Shelf("medium1"),
            ArchiveBytes("0123456789",
                         Record(33, 10, 0, "QMX:\\S") + Record(43, 0, 1, "QMX:\\BIG")));
}

TEST_F(ReserveSpaceTest, AbortOnANewMediumLeavesTheFullOneFinished) {
  StartBackup(33 + 10 + kOverhead);
  keys_.Press('W', [&] { Shelve("medium1"); });  // medium 2 has no room either
  keys_.Press('A');
  files_.SetFreeBytes(kFloppy, 0);
  EXPECT_EQ(file_->ReserveSpace(100), SpaceReservation::kAborted);
  EXPECT_EQ(PromptedMedia(), "22");
  MediumNumber medium = 0;
  EXPECT_FALSE(archive().TakeMediumChange(medium));
  EXPECT_EQ(medium, 2);
  EXPECT_EQ(Shelf("medium1").substr(29, 4), U32(43));
}

TEST_F(ReserveSpaceTest, DirectoryReserveGrowsWithEveryEntry) {
  StartBackup(100000);
  const uint32_t before = archive().DirectorySize();
  file_ = archive().BeginFile("QMX:\\NEXT");
  file_->Finish(EntryEnd::kEndsHere);
  EXPECT_EQ(archive().DirectorySize(), before + 9 + 11);
}

}  // namespace
}  // namespace zz
