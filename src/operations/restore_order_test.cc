/*
 * Checks how single entries are classified and then compares whole reordered lists, line by line,
 * through the overload that takes the lines. The expected lists spell out the added headers too,
 * because an entry's section and medium follow from the lines above it. The cases go from lists
 * that stay as they are to several media, hand-written actions and a long list.
 */
#include "operations/restore_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace zz {
namespace {

// A wrong return value is only noted by EXPECT_EQ, so the caller still compares the lines and one
// run shows both faults.
std::vector<std::string> Reordered(std::vector<std::string> lines, bool asksToConfirm) {
  std::deque<std::string> list(lines.begin(), lines.end());
  EXPECT_EQ(BuildRestoreOrder(list), asksToConfirm);
  return {list.begin(), list.end()};
}

// The first "." decides, so "SUB.D\T.DES" fails on its ".D". Case matters for the prefix and the
// extensions alike: "sys:\NCDATA.SYS" passes through ".SYS", not through its partition.
TEST(IsSystemEntry, TakesSysPartitionAndConfigurationExtensions) {
  struct Case {
    const char* entry;
    bool system;
  } cases[] = {
      {"SYS:\\NCDATA.SYS\t\t50", true},  {"SYS:\\ANY.H\t\t1", true},
      {"QMX:\\T.DES\t\t20", true},       {"QMX:\\T.DESIGN\t\t20", true},
      {"PLC:\\A.ELE\t\t3", true},        {"QMX:\\B.SYSTEM\t\t4", true},
      {"PLC:\\P.MP\t\t10", true},        {"PLC:\\P.MP 10", true},
      {"PLC:\\P.MP", true},              {"PLC:\\P.MPX\t\t10", false},
      {"PLC:\\P.M\t\t10", false},        {"QMX:\\A.H\t\t10", false},
      {"QMX:\\NOEXT\t\t1", false},       {"QMX:\\SUB.D\\T.DES\t\t1", false},
      {"QMX:\\t.des\t\t1", false},       {"sys:\\NCDATA.SYS\t\t1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSystemEntry(c.entry), c.system) << c.entry;
}

// The lines under [PATH] and [SIZE] are not entries and pass through as they are. The false result
// means that the operator need not confirm.
TEST(BuildRestoreOrder, LeavesAListWithoutSystemEntriesAlone) {
  const std::vector<std::string> list = {
      "QMX BACKUP List File - Version 1.0", "[PATH]", "QMX:", "[SIZE]", "30 Byte",
      "[BACKUPLIST]", "QMX:\\A.H\t\t10", "QMX:\\SUB\\B.H\t\t20"};
  EXPECT_EQ(Reordered(list, false), list);
}

// The action follows an entry that stays, so it stays too. The lower-case "reset" still counts as
// a reset.
TEST(BuildRestoreOrder, AResetActionAloneAsksForConfirmationAndMovesNothing) {
  const std::vector<std::string> list = {"[BACKUPLIST]", "QMX:\\A.H\t\t10", "[ACTION]",
                                         "reset", "[BACKUPLIST]", "QMX:\\B.H\t\t20"};
  EXPECT_EQ(Reordered(list, true), list);
}

// The list header stands at index 2, so the sequence goes in at index 3. No medium is named, both
// media are 0, and a bare [BACKUPLIST] is enough after the reset.
TEST(BuildRestoreOrder, SendsASystemFileInTheMiddleFirstThenResets) {
  EXPECT_EQ(Reordered({"[SIZE]", "60 Byte", "[BACKUPLIST]", "QMX:\\A.H\t\t10",
                       "SYS:\\NCDATA.SYS\t\t50", "QMX:\\C.H\t\t60"},
                      true),
            (std::vector<std::string>{"[SIZE]", "60 Byte", "[BACKUPLIST]",
                                      "SYS:\\NCDATA.SYS\t\t50", "[ACTION]", "RESET",
                                      "[BACKUPLIST]", "QMX:\\A.H\t\t10", "QMX:\\C.H\t\t60"}));
}

// Disk #1 stands twice at the top: the first moved entry has medium 1, the sequence starts from 0,
// and so medium lines are added although the kept header already lies in disk 1. After the reset
// the medium goes from 2 back to 1, where A.H belongs.
TEST(BuildRestoreOrder, GroupsSystemFilesOfTwoFloppiesAndReturnsToTheFirstMedium) {
  EXPECT_EQ(Reordered({"[MEDIUM]", "Disk #1", "[BACKUPLIST]", "QMX:\\T.DES\t\t20",
                       "PLC:\\A.H\t\t10", "[MEDIUM]", "Disk #2", "[BACKUPLIST]",
                       "QMX:\\B.H\t\t40", "SYS:\\NCDATA.SYS\t\t50", "QMX:\\C.H\t\t60"},
                      true),
            (std::vector<std::string>{
                "[MEDIUM]",        "Disk #1",        "[BACKUPLIST]", "[MEDIUM]",
                "Disk #1",         "[BACKUPLIST]",   "QMX:\\T.DES\t\t20", "[MEDIUM]",
                "Disk #2",         "[BACKUPLIST]",   "SYS:\\NCDATA.SYS\t\t50", "[ACTION]",
                "RESET",           "[MEDIUM]",       "Disk #1",      "[BACKUPLIST]",
                "PLC:\\A.H\t\t10", "[MEDIUM]",       "Disk #2",      "[BACKUPLIST]",
                "QMX:\\B.H\t\t40", "QMX:\\C.H\t\t60"}));
}

TEST(BuildRestoreOrder, KeepsTheSectionOfTheNextMediumWhenASystemFileEndsAFloppy) {
  // Moving the second [BACKUPLIST] with the system file would leave B.H outside any
  // section, and it would never be restored.
  EXPECT_EQ(Reordered({"[MEDIUM]", "Disk #1", "[BACKUPLIST]", "QMX:\\A.H\t\t10",
                       "SYS:\\NCDATA.SYS\t\t50", "[MEDIUM]", "Disk #2", "[BACKUPLIST]",
                       "QMX:\\B.H\t\t40", "SYS:\\TIMES.SYS\t\t5"},
                      true),
            (std::vector<std::string>{
                "[MEDIUM]", "Disk #1", "[BACKUPLIST]",
                "[MEDIUM]", "Disk #1", "[BACKUPLIST]", "SYS:\\NCDATA.SYS\t\t50",
                "[MEDIUM]", "Disk #2", "[BACKUPLIST]", "SYS:\\TIMES.SYS\t\t5",
                "[ACTION]", "RESET", "[MEDIUM]", "Disk #1", "[BACKUPLIST]",
                "QMX:\\A.H\t\t10", "[MEDIUM]", "Disk #2", "[BACKUPLIST]",
                "QMX:\\B.H\t\t40"}));
}

// The wait and the reset move with NCDATA.SYS, while "other" stays under an [ACTION] header made
// for it. X.MP then needs a new [BACKUPLIST], since the moved action ended the list section of the
// sequence. The closing reset is added even though the list brings resets of its own.
TEST(BuildRestoreOrder, CarriesAHandWrittenResetAfterTheSystemFilesAlong) {
  EXPECT_EQ(Reordered({"[BACKUPLIST]", "SYS:\\NCDATA.SYS\t\t50", "[ACTION]",
                       "WaitAfterReset 45", "RESET", "other", "[BACKUPLIST]",
                       "QMX:\\A.H\t\t10", "PLC:\\X.MP\t\t3", "[ACTION]", "RESET",
                       "[BACKUPLIST]", "QMX:\\B.H\t\t1"},
                      true),
            (std::vector<std::string>{
                "[BACKUPLIST]", "SYS:\\NCDATA.SYS\t\t50", "[ACTION]", "WaitAfterReset 45",
                "RESET", "[BACKUPLIST]", "PLC:\\X.MP\t\t3", "[ACTION]", "RESET",
                "[BACKUPLIST]", "[ACTION]", "RESET", "[BACKUPLIST]", "[ACTION]", "other",
                "[BACKUPLIST]", "QMX:\\A.H\t\t10", "QMX:\\B.H\t\t1"}));
}

// The multiples of 7 from 0 to 19999 are 2858 entries, which take indexes 1 to 2858. The three
// added lines take 2859 to 2861, so F1.H lands at 2862. F19999 is a system file, which leaves
// F19998.H at the end.
TEST(BuildRestoreOrder, MovesEverySeventhEntryOfALongList) {
  std::deque<std::string> list = {"[BACKUPLIST]"};
  for (int i = 0; i < 20000; ++i) {
    list.push_back("QMX:\\F" + std::to_string(i) + (i % 7 == 0 ? ".SYS" : ".H") + "\t\t1");
  }
  EXPECT_TRUE(BuildRestoreOrder(list));
  ASSERT_EQ(list.size(), 20001u + 3u);
  EXPECT_EQ(list[1], "QMX:\\F0.SYS\t\t1");
  EXPECT_EQ(list[2858], "QMX:\\F19999.SYS\t\t1");
  EXPECT_EQ(list[2859], "[ACTION]");
  EXPECT_EQ(list[2862], "QMX:\\F1.H\t\t1");
  EXPECT_EQ(list.back(), "QMX:\\F19998.H\t\t1");
}

}  // namespace
}  // namespace zz
