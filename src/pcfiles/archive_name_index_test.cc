/*
 * Exercises ArchiveNameIndex on hand-built directories, without an archive file. One index is
 * queried between pushes and deletions, so its kept state matters from one expectation to the
 * next. A second test swaps whole directories under the index, once detected by length and once
 * announced by Clear.
 */
#include "pcfiles/archive_name_index.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

ArchiveEntry Named(std::string name) {
  ArchiveEntry entry;
  entry.name = std::move(name);
  return entry;
}

void Delete(std::vector<ArchiveEntry>& directory, size_t i) {
  // The length stays the same and the index still files the entry under its old name; the name
  // must not be empty.
  directory[i].name[0] = static_cast<char>(archive::kDeletedMark);
}

TEST(ArchiveNameIndexTest, FindsTheFirstLiveEntryAsTheDirectoryGrowsAndDies) {
  std::vector<ArchiveEntry> directory{Named("QMX:\\A"), Named("QMX:\\B"), Named("QMX:\\A")};
  ArchiveNameIndex index;
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\A", std::nullopt), 0u);
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\a", std::nullopt), std::nullopt);  // exact
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\A", 0), 2u);  // the entry to skip
  Delete(directory, 0);
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\A", std::nullopt), 2u);
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\A", 2), std::nullopt);
  directory.push_back(Named("QMX:\\A"));  // added after the last lookup
  directory.push_back(Named("QMX:\\C"));
  // QMX:\A now has positions 0, 2 and 3, the first two dead, so the next lookup moves on to 3.
  Delete(directory, 2);
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\A", std::nullopt), 3u);
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\C", std::nullopt), 4u);
  EXPECT_EQ(index.FirstLive(directory, "QMX:\\B", std::nullopt), 1u);
  // A name that begins with the deletion mark is never live.
  EXPECT_EQ(index.FirstLive(directory, directory[0].name, std::nullopt), std::nullopt);
  // Deleted entries keep their records: 5 entries of 6-character names, 11 bytes each.
  EXPECT_EQ(index.RecordBytes(directory), 5u * (6 + archive::kRecordOverhead));
}

TEST(ArchiveNameIndexTest, StartsAfreshForANewDirectory) {
  std::vector<ArchiveEntry> directory{Named("X"), Named("Y")};
  ArchiveNameIndex index;
  EXPECT_EQ(index.FirstLive(directory, "Y", std::nullopt), 1u);
  directory = {Named("Y")};  // shorter: taken in anew
  EXPECT_EQ(index.FirstLive(directory, "Y", std::nullopt), 0u);
  EXPECT_EQ(index.RecordBytes(directory), 1u + archive::kRecordOverhead);
  // The next directory's three entries are not fewer than the one taken in, so length alone would
  // not reveal the replacement.
  index.Clear();
  directory = {Named("Z"), Named("Z"), Named("Y")};
  EXPECT_EQ(index.FirstLive(directory, "Y", std::nullopt), 2u);
  EXPECT_EQ(index.RecordBytes(directory), 3u * (1 + archive::kRecordOverhead));
  EXPECT_EQ(index.FirstLive(directory, "X", std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace zz
