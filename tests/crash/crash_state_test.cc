// Power loss at every point of a run that changes an archive or a file: each disk state
// the strict model allows (see crash_states.h) is built from the file-system operations
// the run issued, and a user goes on from it (user_continuation.h). Every file stored
// before the run must come back byte for byte, the list must agree with the archive,
// G must work, and once the run has said it succeeded its result must be what the user
// finds.
//
// ZZ_CRASH_TRACE=1 prints each run's operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/fresh_run_state.h"
#include "platform/dos/testing/crash_states.h"
#include "platform/dos/testing/recording_file_system.h"
#include "platform/dos/testing/temp_directory.h"
#include "tests/crash/archive_pair.h"
#include "tests/crash/program_in_process.h"
#include "tests/crash/user_continuation.h"
#include "tests/integration/qmxsim_process.h"

namespace zz::testing {
namespace {

class CrashStateTest : public ::testing::Test, private FreshRunState {
 protected:
  static constexpr int kStatesShown = 3;

  // The archive D:\B with QMX:\A.H, QMX:\SUB\B.H and the long QMX:\BIG.CYC, packed
  // unless `plain`.
  void StoreThreeFiles(bool plain) {
    Put("D/PA.TXT", "alpha\nline two\n");
    Put("D/PB.TXT", std::string("bravo\0\x1a\xff\n", 9));
    Put("D/PBIG.BIN", Binary(14000));
    Put("D/FIRST.ADD",
        "D:\\PA.TXT QMX:\\A.H\r\nD:\\PB.TXT QMX:\\SUB\\B.H\r\nD:\\PBIG.BIN QMX:\\BIG.CYC\r\n");
    std::vector<std::string> args = {"D:\\B", "AD:\\FIRST.ADD"};
    if (plain) args.push_back("N");
    ASSERT_EQ(run_.Run(args), 0) << run_.ScreenOfLastRun();
  }
  // Three new files, one long enough for several writes of the archive's buffer, and a
  // new QMX:\A.H that replaces the stored one.
  void PutFilesToAdd() {
    Put("D/PC.TXT", Lines(1500));
    Put("D/PD.BIN", Binary(9000));
    Put("D/PE.TXT", "echo\n");
    Put("D/PA2.TXT", "alpha, the second\n");
    Put("D/MORE.ADD",
        "D:\\PC.TXT QMX:\\C.H\r\nD:\\PD.BIN QMX:\\D.CYC\r\nD:\\PA2.TXT QMX:\\A.H\r\n"
        "D:\\PE.TXT QMX:\\SUB\\E.H\r\n");
  }
  static std::string Lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "N" + std::to_string(i * 10) + " G1 X" + std::to_string(i) + "\n";
    return text;
  }
  static std::string Binary(size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>((i * 37 + i / 256) & 0xFF);
    return bytes;
  }
  void Put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(dos::WriteHostFile(runDir_.path() + "/" + name, bytes));
  }

  // Runs `args` on the prepared directory with every file-system call recorded, then
  // goes on from every crash state; the run must succeed and every state be sound.
  void ExpectEveryCrashStateSound(const std::vector<std::string>& args,
                                  const std::vector<std::string>& watched = {},
                                  const std::set<std::string>& listOnly = {}) {
    const std::map<std::string, std::string> initial = FilesBelow(runDir_.path());
    dos::RecordingFileSystem recorder(run_.Host(), runDir_.path());
    recorder.SetReportProbe([this] { return run_.LastRunSucceeded(); });
    ASSERT_EQ(run_.Run(args, recorder), 0) << run_.ScreenOfLastRun();
    recorder.Finish();
    ASSERT_TRUE(run_.LastRunSucceeded()) << run_.ScreenOfLastRun();
    ASSERT_TRUE(recorder.Unrecorded().empty()) << recorder.Unrecorded().front();
    const std::map<std::string, std::string> final = FilesBelow(runDir_.path());

    UserContinuation user(checkDir_.path(), watched);
    std::set<std::string> names;
    for (const auto* files : {&initial, &final}) {
      auto archive = files->find("D/B.BCK");
      if (archive == files->end()) continue;
      auto live = LiveArchiveNames(archive->second);
      if (live) names.insert(live->begin(), live->end());
    }
    const Observation before = user.Observe(initial, names);
    const Observation after = user.Observe(final, names);
    ASSERT_TRUE(before.archiveNames && after.archiveNames);
    ASSERT_EQ(user.Judge(after, before, after, true, listOnly), "")
        << "the run's own result is not sound";

    const std::vector<dos::DiskOperation>& operations = recorder.Operations();
    const std::vector<dos::CrashState> states =
        dos::BuildCrashStates(recorder.Initial(), operations, {.seed = 26});
    if (std::getenv("ZZ_CRASH_TRACE") != nullptr) {
      dos::CrashState everything{.point = operations.size(), .choice = "the run's operations"};
      std::printf("%s", dos::DescribeState(everything, operations).c_str());
    }
    ASSERT_GE(states.size(), 5u) << "too few states to say anything";
    int failed = 0;
    std::string shown;
    std::set<std::string> kinds;  // the faults met, each once
    for (const dos::CrashState& state : states) {
      std::map<std::string, std::string> files;
      for (const auto& [name, bytes] : state.files) files[name] = bytes;
      const std::string faults =
          user.Judge(user.Observe(files, names), before, after, state.reported, listOnly);
      if (faults.empty()) continue;
      kinds.insert(faults);
      if (failed++ < kStatesShown) shown += faults + dos::DescribeState(state, operations) + "\n";
    }
    std::string met;
    for (const std::string& kind : kinds) met += kind;
    EXPECT_EQ(failed, 0) << "of " << states.size() << " states; the faults met:\n"
                         << met << "the first states:\n" << shown;
    std::printf("%zu operations, %zu distinct crash states\n", operations.size(), states.size());
  }

  dos::ScopedTempDirectory runDir_{dos::ScopedTempDirectory::Place::kMemory};
  dos::ScopedTempDirectory checkDir_{dos::ScopedTempDirectory::Place::kMemory};
  ProgramInProcess run_{runDir_.path()};
};

TEST_F(CrashStateTest, AddToAPlainArchive) {
  StoreThreeFiles(true);
  PutFilesToAdd();
  ExpectEveryCrashStateSound({"D:\\B", "AD:\\MORE.ADD", "N"});
}

TEST_F(CrashStateTest, AddToAPackedArchive) {
  StoreThreeFiles(false);
  PutFilesToAdd();
  ExpectEveryCrashStateSound({"D:\\B", "AD:\\MORE.ADD"});
}

TEST_F(CrashStateTest, Tilt) {
  StoreThreeFiles(false);
  ExpectEveryCrashStateSound({"D:\\B", "TQMX:\\A.H"}, {}, {"QMX:\\A.H"});
}

TEST_F(CrashStateTest, ExtractOverAnExistingFile) {
  StoreThreeFiles(false);
  Put("W/A.H", "the old A.H, longer than the new one\n");
  ExpectEveryCrashStateSound({"D:\\B", "XQMX:\\A.H"}, {"W/A.H"});
  Put("W/BIG.CYC", Binary(30000).substr(7));
  ExpectEveryCrashStateSound({"D:\\B", "XQMX:\\BIG.CYC"}, {"W/BIG.CYC"});
}

TEST_F(CrashStateTest, ExtractToANewFile) {
  StoreThreeFiles(false);
  ExpectEveryCrashStateSound({"D:\\B", "XQMX:\\SUB\\B.H"}, {"W/B.H"});
}

TEST_F(CrashStateTest, RebuildTheList) {
  StoreThreeFiles(false);
  ExpectEveryCrashStateSound({"D:\\B", "G"});
}

// The simulated control on a pseudo-terminal, serving a small tree, with COM1 on it.
class BackupCrashStateTest : public CrashStateTest {
 protected:
  void SetUp() override {
    PutControlFile("QMX/A.H", "G0 X10\nM30\n");
    PutControlFile("QMX/SUB/B.H", "sub\n");
    PutControlFile("QMX/P.CYC", Binary(12000));
    PutControlFile("QMX/LONG.H", Lines(1200));
    PutControlFile("SYS/NCPATH.SYS", "NCPATH\n");
    const std::string line = simDir_.File("com1");
    sim_ = std::make_unique<QmxsimProcess>(std::vector<std::string>{
        "--root", simDir_.File("tree"), "--pty", line, "--baud", "115200", "--log",
        simDir_.File("qmxsim.log")});
    ASSERT_NE(sim_->ready(), "") << "qmxsim did not come up";
    setenv("ZIZEZAZ_COM1", line.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZIZEZAZ_COM1");
    sim_.reset();
  }
  void PutControlFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(dos::WriteHostFile(simDir_.File("tree/" + name), bytes));
  }
  void RemoveControlFile(const std::string& name) {
    std::filesystem::remove(simDir_.File("tree/" + name));
  }

  dos::ScopedTempDirectory simDir_;
  std::unique_ptr<QmxsimProcess> sim_;
};

TEST_F(BackupCrashStateTest, BackupOverAnExistingArchive) {
  const std::vector<std::string> backup = {"D:\\B", "F", "Y", "B115200"};
  ASSERT_EQ(run_.Run(backup), 0) << run_.ScreenOfLastRun();
  ASSERT_TRUE(run_.LastRunSucceeded()) << run_.ScreenOfLastRun();
  PutControlFile("QMX/A.H", "G1 X20\nM30\n");
  PutControlFile("QMX/C.H", "new\n");
  RemoveControlFile("QMX/SUB/B.H");
  run_.Type("J");  // overwrite the archive
  ExpectEveryCrashStateSound(backup);
}

}  // namespace
}  // namespace zz::testing
