/*
 * Checks the enough/not-enough decision and the signed difference against free space that each
 * test sets. The fixture puts a fake file system before the host's, and both the drive and the
 * path queries answer from its maps. Drives count from 1 for A:, so 3 is C:.
 */
#include <gtest/gtest.h>

#include <map>

#include "pcfiles/disk_space.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_file_system.h"

namespace zz {
namespace {

// Drives with chosen free space; the current drive is D:.
class ChosenSpace : public dos::FileSystemWrapper {
 public:
  ChosenSpace() : FileSystemWrapper(dos::TheHostFileSystem()) {}
  std::optional<uint32_t> FreeBytes(int drive) override {
    auto found = free.find(drive);
    if (found == free.end()) return std::nullopt;
    return found->second;
  }
  std::optional<uint32_t> FreeBytesFor(std::string_view path) override {
    auto found = freeFor.find(std::string(path));
    // Only an exact path text matches; any other path gets the figure of its drive.
    if (found == freeFor.end()) return FreeBytes(dos::DriveOfPath(path));
    return found->second;
  }
  int CurrentDrive() override { return 4; }
  std::map<int, uint32_t> free;
  std::map<std::string, uint32_t> freeFor;
};

class DiskSpace : public ::testing::Test {
 protected:
  ChosenSpace files_;
  // Must follow files_: members are destroyed in reverse order, so it ends while files_ still
  // exists.
  dos::ScopedFileSystem use_{files_};
};

TEST_F(DiskSpace, EnoughOnlyWhenMoreIsFreeThanNeeded) {
  files_.free[3] = 5000;
  struct Case {
    uint32_t needed;
    SpaceCheck result;
    int32_t difference;
  } cases[] = {{4999, SpaceCheck::kEnough, 1},
               {5000, SpaceCheck::kNotEnough, 0},
               {6024, SpaceCheck::kNotEnough, -1024},
               {0, SpaceCheck::kEnough, 5000}};
  for (const Case& c : cases) {
    // No case yields this value, so a difference left unwritten would show.
    int32_t difference = 12345;
    EXPECT_EQ(CheckDiskSpace(3, c.needed, difference), c.result) << c.needed;
    EXPECT_EQ(difference, c.difference) << c.needed;
  }
}

TEST_F(DiskSpace, NeedsAbove2GiBDoNotWrapIntoEnough) {
  files_.free[3] = 0;
  int32_t difference = 0;
  // 32-bit: 0x7FFFFFFF "free"
  EXPECT_EQ(CheckDiskSpace(3, 0x80000001, difference), SpaceCheck::kNotEnough);
  // 0 - 2147483649 is one below INT32_MIN, so the difference is clamped.
  EXPECT_EQ(difference, INT32_MIN);
  files_.free[3] = 0x7FFFFFFF;
  EXPECT_EQ(CheckDiskSpace(3, 0xFFFFFFFF, difference), SpaceCheck::kNotEnough);
  EXPECT_EQ(CheckDiskSpace(3, 0x7FFFFFFE, difference), SpaceCheck::kEnough);
  EXPECT_EQ(difference, 1);
}

TEST_F(DiskSpace, ANamedFileIsJudgedByTheFileSystemThatWillHoldIt) {
  files_.free[3] = 1000000;               // the drive's root has room
  files_.freeFor["C:\\MNT\\SMALL\\B.BCK"] = 100;  // the mount the archive goes to has not
  int32_t difference = 0;
  EXPECT_EQ(CheckDiskSpace(3, 5000, difference), SpaceCheck::kEnough);
  // The path makes the mount's 100 bytes count, not the drive's 1000000: 100 - 5000 = -4900.
  EXPECT_EQ(CheckDiskSpace(3, 5000, difference, "C:\\MNT\\SMALL\\B.BCK"), SpaceCheck::kNotEnough);
  EXPECT_EQ(difference, -4900);
}

TEST_F(DiskSpace, FloppiesAlwaysPass) {
  int32_t difference = 7;
  // Neither floppy has an entry in the map: the check returns before free space is asked.
  EXPECT_EQ(CheckDiskSpace(1, 1000000, difference), SpaceCheck::kEnough);
  EXPECT_EQ(CheckDiskSpace(2, 1000000, difference), SpaceCheck::kEnough);
}

TEST_F(DiskSpace, ADriveWithoutMediumHasNoRoom) {
  int32_t difference = 0;
  // Drive 7 is not in the map, so its missing value counts as 0 free bytes.
  EXPECT_EQ(CheckDiskSpace(7, 100, difference), SpaceCheck::kNotEnough);
  EXPECT_EQ(difference, -100);
  EXPECT_EQ(FreeBytesOnDrive("G:\\B00.BCK"), 0u);
}

TEST_F(DiskSpace, FreeBytesOfAPathsDriveOrTheCurrentOne) {
  files_.free[3] = 111;
  files_.free[4] = 222;
  EXPECT_EQ(FreeBytesOnDrive("C:\\B00.BCK"), 111u);
  EXPECT_EQ(FreeBytesOnDrive("c:B00.BCK"), 111u);
  // Without a drive letter the current drive, 4, is asked.
  EXPECT_EQ(FreeBytesOnDrive("B00.BCK"), 222u);
  EXPECT_EQ(FreeBytesOnDrive(""), 222u);
}

}  // namespace
}  // namespace zz
