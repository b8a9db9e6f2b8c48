/*
 * Checks the crash-state builder with short, hand-written operation lists over tiny disk images.
 * The helpers build single operations, and `AtTheEnd` reduces the states after the last operation
 * to the set of contents one name can have, so an expectation lists the exact outcomes allowed.
 * File numbers tie the pieces together: `OneFile` gives its file number 1, and an operation on 1
 * changes that file.
 */
#include "platform/dos/testing/crash_states.h"

#include <gtest/gtest.h>

#include <set>

namespace zz::dos {
namespace {

using Kind = DiskOperation::Kind;

DiskOperation Names(std::vector<std::pair<std::string, std::optional<FileNumber>>> names) {
  return {.kind = Kind::kNames, .names = std::move(names)};
}
DiskOperation Write(FileNumber file, uint64_t offset, std::string bytes) {
  return {.kind = Kind::kWrite, .file = file, .offset = offset, .bytes = std::move(bytes)};
}
DiskOperation SyncFile(FileNumber file) { return {.kind = Kind::kSyncFile, .file = file}; }
DiskOperation SyncDirectory() { return {.kind = Kind::kSyncDirectory}; }

// The contents of `name` in the states a loss at the very end can leave ("" for none).
std::set<std::string> AtTheEnd(const std::vector<DiskOperation>& ops, const std::string& name,
                               const DiskImage& initial) {
  std::set<std::string> seen;
  for (const CrashState& state : CrashStatesAt(initial, ops, ops.size())) {
    auto file = state.files.find(name);
    // The "=" keeps an empty file ("=") apart from a missing name ("").
    seen.insert(file == state.files.end() ? "" : "=" + file->second);
  }
  return seen;
}

DiskImage OneFile(const std::string& name, const std::string& bytes) {
  return {.names = {{name, 1}}, .contents = {{1, bytes}}};
}

TEST(CrashStatesTest, AFileRenamedOverAnotherIsThereForGoodOnlyOnceItsDirectoryIsSynced) {
  const DiskImage initial = OneFile("X", "old");
  std::vector<DiskOperation> ops = {Names({{"X.PART", 2}}), Write(2, 0, "new"), SyncFile(2),
                                    Names({{"X.PART", std::nullopt}, {"X", 2}})};
  // With no directory sync both name operations are pending: keeping neither, or only the create,
  // leaves X at file 1 ("old"); keeping both moves X to file 2, whose bytes are already synced.
  EXPECT_EQ(AtTheEnd(ops, "X", initial), (std::set<std::string>{"=old", "=new"}));
  ops.push_back(SyncDirectory());
  EXPECT_EQ(AtTheEnd(ops, "X", initial), (std::set<std::string>{"=new"}));
  EXPECT_EQ(AtTheEnd(ops, "X.PART", initial), (std::set<std::string>{""}));
}

TEST(CrashStatesTest, DataIsThereForGoodOnlyOnceItsFileIsSynced) {
  const DiskImage initial = OneFile("X", "abc");
  // Three pending operations give eight choices but only six contents: with "!" kept the file
  // already ends at 6, so the truncation changes nothing; with "!" dropped it grows the file from
  // 3 to 6 bytes with zeros.
  std::vector<DiskOperation> ops = {Write(1, 1, "Z"), Write(1, 5, "!"),
                                    {.kind = Kind::kTruncate, .file = 1, .offset = 6}};
  // Each write kept or not on its own; a later write past the end leaves a hole.
  EXPECT_EQ(AtTheEnd(ops, "X", initial),
            (std::set<std::string>{"=abc", "=aZc", std::string("=abc\0\0!", 7),
                                   std::string("=aZc\0\0!", 7), std::string("=abc\0\0\0", 7),
                                   std::string("=aZc\0\0\0", 7)}))
      << "the truncation is pending too";
  ops.push_back(SyncFile(1));
  EXPECT_EQ(AtTheEnd(ops, "X", initial), (std::set<std::string>{std::string("=aZc\0\0!", 7)}));
  // A sync of another file changes nothing.
  ops.insert(ops.begin() + 1, SyncFile(9));
  EXPECT_EQ(AtTheEnd(ops, "X", initial).size(), 1u);
}

TEST(CrashStatesTest, ACreatedNameIsNotKeptWithoutItsDirectorySyncEvenWhenItsDataAre) {
  // The file sync settles the bytes of file 1 but not the name N, so N is either missing or
  // complete.
  const std::vector<DiskOperation> ops = {Names({{"N", 1}}), Write(1, 0, "data"), SyncFile(1)};
  EXPECT_EQ(AtTheEnd(ops, "N", {}), (std::set<std::string>{"", "=data"}));
}

TEST(CrashStatesTest, StatesAfterTheReportAreToldApartAndEachDistinctStateComesOnce) {
  const DiskImage initial = OneFile("X", "old");
  const std::vector<DiskOperation> ops = {Write(1, 0, "new"), {.kind = Kind::kReport},
                                          SyncFile(1)};
  const std::vector<CrashState> states = BuildCrashStates(initial, ops);
  std::set<std::pair<bool, std::string>> seen;
  for (const CrashState& state : states) {
    // The report is operation 1, so it counts as issued from point 2 on.
    EXPECT_EQ(state.reported, state.point >= 2);
    EXPECT_TRUE(seen.emplace(state.reported, state.files.at("X")).second) << "made twice";
  }
  EXPECT_EQ(seen, (std::set<std::pair<bool, std::string>>{
                      {false, "old"}, {false, "new"}, {true, "old"}, {true, "new"}}));
  // With one pending write, the first state is expected to be the one that drops it ("-"); at
  // point 3 the sync has made the same write durable ("=").
  const std::string lost = DescribeState(CrashStatesAt(initial, ops, 2).front(), ops);
  EXPECT_NE(lost.find("- 0 write 3 bytes at 0 of file 1"), std::string::npos) << lost;
  const std::string durable = DescribeState(CrashStatesAt(initial, ops, 3).front(), ops);
  EXPECT_NE(durable.find("= 0 write 3 bytes at 0 of file 1"), std::string::npos) << durable;
}

}  // namespace
}  // namespace zz::dos
