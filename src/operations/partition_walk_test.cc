#include "operations/partition_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "operations/testing/control_tree_fixture.h"

namespace zz::testing {
namespace {

// Writes down what the walk shows it, one line per call; stops at the file named.
class RecordingVisitor : public WalkVisitor {
 public:
  explicit RecordingVisitor(std::string stopAt = {}) : stopAt_(std::move(stopAt)) {}

  void EnterDirectory(std::string_view path) override { Note("enter " + std::string(path)); }
  void ListingFailed(std::string_view path, ResultCode code) override {
    Note("listing failed " + std::string(path) + " " + std::to_string(code));
  }
  Visit VisitFile(const WalkedFile& file) override {
    Note("file " + std::string(file.path) + " " + std::to_string(file.size) + " " +
         std::to_string(file.attributes) + " kind " + std::to_string(static_cast<int>(file.kind)));
    return file.path == stopAt_ ? Visit::kStop : Visit::kGoOn;
  }
  void SubdirectoriesFollow(std::string_view path) override {
    Note("subdirectories " + std::string(path));
  }
  void UnlistableFile(std::string_view) override { Note("unlistable file"); }
  void UnlistableDirectory(std::string_view) override { Note("unlistable directory"); }

  std::vector<std::string> calls;

 private:
  void Note(std::string call) { calls.push_back(std::move(call)); }
  std::string stopAt_;
};

using Calls = std::vector<std::string>;

// A walk of a directory goes on from a checked control path: the control's masks hold.
class PartitionWalkTest : public ControlTreeTest {
 protected:
  void SetUp() override {
    ControlTreeTest::SetUp();
    Program().directoryAttributeMask = kTreeDirectory;
    Program().skipAttributeMask = kTreeSkipped;
  }
};
ZZ_ON_BOTH_LINES(PartitionWalkTest);

// Every file of a directory in listing order, each with what its listing says and the
// kind a backup would use, then its subdirectories, each completely; directories and
// skipped entries are no files, and a name starting with "." is not entered.
TEST_P(PartitionWalkTest, FilesInListingOrderThenEachSubdirectoryCompletely) {
  List(ListingRecord("A.H", 5, 1u << 1) + ListingRecord("HIDDEN", 7, kTreeSkipped) +
       ListingRecord("P", 0, kTreeDirectory) + ListingRecord("Q", 0, kTreeDirectory) +
       ListingRecord("X.CYC", 9) + ListingRecord(".Y", 0, kTreeDirectory));
  ChangeTo("QMX:\\P");
  List(ListingRecord("C.H", 3));
  ChangeTo("QMX:");
  ChangeTo("QMX:\\Q");
  List("");
  ChangeTo("QMX:");
  RecordingVisitor visitor;
  EXPECT_EQ(WalkDirectory("QMX:", visitor), Walk::kDone);
  ExpectScriptDone();
  // This control has no binary transfers: a .CYC file is met as unsupported (-1).
  EXPECT_EQ(visitor.calls,
            (Calls{"enter QMX:", "file QMX:\\A.H 5 2 kind 0", "file QMX:\\X.CYC 9 0 kind -1",
                   "subdirectories QMX:", "enter QMX:\\P", "file QMX:\\P\\C.H 3 0 kind 0",
                   "subdirectories QMX:\\P", "enter QMX:\\Q", "subdirectories QMX:\\Q"}));
}

// A visitor's stop ends the walk at once through every level: no further file, no
// further subdirectory, and no change back.
TEST_P(PartitionWalkTest, AStopEndsTheWholeWalkAtOnce) {
  List(ListingRecord("P", 0, kTreeDirectory) + ListingRecord("Q", 0, kTreeDirectory));
  ChangeTo("QMX:\\P");
  List(ListingRecord("C.H", 3) + ListingRecord("D.H", 4));
  RecordingVisitor visitor("QMX:\\P\\C.H");
  EXPECT_EQ(WalkDirectory("QMX:", visitor), Walk::kStopped);
  ExpectScriptDone();
  EXPECT_EQ(visitor.calls.back(), "file QMX:\\P\\C.H 3 0 kind 0");
}

// Option D keeps the walk in the directory it starts in; "SYS:" is entered below its
// root only with option U.
TEST_P(PartitionWalkTest, SubdirectoriesOnlyAsTheOptionsAllow) {
  struct Case {
    const char* what;
    const char* path;
    bool subdirectories;  // D clears
    bool altSystemFiles;  // U
    bool enters;
  };
  const Case cases[] = {
      {"default", "QMX:", true, false, true},
      {"option D", "QMX:", false, false, false},
      {"SYS: without U", "SYS:", true, false, false},
      {"SYS: with U", "SYS:", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program().options.subdirectories = c.subdirectories;
    Program().options.altSystemFiles = c.altSystemFiles;
    const std::string path = c.path;
    List(ListingRecord("L", 0, kTreeDirectory));
    if (c.enters) {
      ChangeTo(path + "\\L");
      List("");
      ChangeTo(path);
    }
    RecordingVisitor visitor;
    EXPECT_EQ(WalkDirectory(path, visitor), Walk::kDone);
    ExpectScriptDone();
    const bool entered = std::find(visitor.calls.begin(), visitor.calls.end(),
                                   "enter " + path + "\\L") != visitor.calls.end();
    EXPECT_EQ(entered, c.enters);
    const bool announced = std::find(visitor.calls.begin(), visitor.calls.end(),
                                     "subdirectories " + path) != visitor.calls.end();
    EXPECT_EQ(announced, c.subdirectories);
  }
}

// A subdirectory the control will not change to is reported and left out, and the walk
// changes back and goes on with the next one.
TEST_P(PartitionWalkTest, ARefusedSubdirectoryIsReportedAndLeftOut) {
  List(ListingRecord("P", 0, kTreeDirectory) + ListingRecord("Q", 0, kTreeDirectory));
  Exchange(TextTelegram("C_DC", "QMX:\\P"), Telegram("T_ER", "\x01\x2D"));
  ChangeTo("QMX:");
  ChangeTo("QMX:\\Q");
  List(ListingRecord("C.H", 3));
  ChangeTo("QMX:");
  RecordingVisitor visitor;
  EXPECT_EQ(WalkDirectory("QMX:", visitor), Walk::kDone);
  ExpectScriptDone();
  EXPECT_EQ(visitor.calls, (Calls{"enter QMX:", "subdirectories QMX:", "enter QMX:\\Q",
                                  "file QMX:\\Q\\C.H 3 0 kind 0", "subdirectories QMX:\\Q"}));
  EXPECT_NE(ProtocolText().find("QMX:\\P"), std::string::npos) << ProtocolText();
  EXPECT_EQ(Program().errorCount, 1u);
}

// A listing the control refuses is the visitor's to judge first; then the walk reports
// it with the directory and stops, also in the levels above.
TEST_P(PartitionWalkTest, AFailedListingIsShownToTheVisitorAndStopsTheWalk) {
  List(ListingRecord("P", 0, kTreeDirectory) + ListingRecord("Q", 0, kTreeDirectory));
  ChangeTo("QMX:\\P");
  Exchange(Telegram("R_DR"), Telegram("T_ER", "\x01\x2D"));
  RecordingVisitor visitor;
  EXPECT_EQ(WalkDirectory("QMX:", visitor), Walk::kStopped);
  ExpectScriptDone();
  EXPECT_EQ(visitor.calls, (Calls{"enter QMX:", "subdirectories QMX:", "enter QMX:\\P",
                                  "listing failed QMX:\\P 45"}));
  EXPECT_NE(ProtocolText().find("QMX:\\P"), std::string::npos) << ProtocolText();
  EXPECT_FALSE(Program().abortedFlag);
}

// The partitions each pass walks by the run's options. The transfer pass walks F's or
// M's partitions even where O cut the count pass short, and else the control path the
// count pass left.
TEST_P(PartitionWalkTest, PartitionsAsTheOptionsSelect) {
  using Partitions = std::vector<std::string>;
  const Partitions all = {"SYS:", "PLC:", "QMX:"};
  const Partitions machine = {"SYS:", "PLC:"};
  const Partitions system = {"SYS:"};
  const Partitions path = {"QMX:\\PROG"};
  struct Case {
    const char* what;
    bool fullBackup;         // F
    bool machinePartitions;  // M
    bool logbook;            // O
    Partitions counted;
    Partitions fetched;
  };
  const Case cases[] = {
      {"no option: the control path alone", false, false, false, path, path},
      {"F", true, false, false, all, all},
      {"M", false, true, false, machine, machine},
      {"F and M", true, true, false, machine, machine},
      {"O", false, false, true, system, path},
      {"F and O", true, false, true, system, all},
      {"M and O", false, true, true, system, machine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program().options.fullBackup = c.fullBackup;
    Program().options.machinePartitions = c.machinePartitions;
    Program().options.logbook = c.logbook;
    Program().controlPath = "QMX:\\PROG";
    EXPECT_EQ(PartitionsToCount(), c.counted);
    EXPECT_EQ(PartitionsToFetch(), c.fetched);
  }
}

// Each partition is made the control path and checked before it is walked; the control
// path ends on the last one walked.
TEST_P(PartitionWalkTest, EachPartitionIsCheckedThenWalked) {
  SelectPath("SYS:");
  List("");
  SelectPath("PLC:");
  List(ListingRecord("P.H", 2));
  RecordingVisitor visitor;
  EXPECT_EQ(WalkPartitions({"SYS:", "PLC:"}, visitor), Walk::kDone);
  ExpectScriptDone();
  EXPECT_EQ(visitor.calls, (Calls{"enter SYS:", "subdirectories SYS:", "enter PLC:",
                                  "file PLC:\\P.H 2 0 kind 0", "subdirectories PLC:"}));
  EXPECT_EQ(Program().controlPath, "PLC:");
}

}  // namespace
}  // namespace zz::testing
