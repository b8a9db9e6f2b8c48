/*
 * Runs UucpLock against real lock files in a temporary directory made afresh for each fixture
 * test. The device is an ordinary file there, since locking uses only its resolved path and never
 * opens it. Owners are played by this process, by pid 1, by forked children and by a pid that
 * cannot exist. Whether a lock is refused or taken over is read from the Result, and the file's
 * contents show who holds it afterwards.
 */
#include "platform/hostport/uucp_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zz::hostport {
namespace {

namespace fs = std::filesystem;

class UucpLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and dir_ is
    // set from it only afterwards.
    char pattern[] = "/tmp/zz_uucp_lock_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "dev");
    device_ = (dir_ / "dev" / "ttyFAKE0").string();
    std::ofstream(device_).put('x');
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string LockDir() const { return (dir_).string(); }
  // The device lies outside /dev/, so only the last part of its path goes into the lock's name.
  fs::path LockFile() const { return dir_ / "LCK..ttyFAKE0"; }
  static std::string Contents(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string device_;
};

TEST_F(UucpLockTest, HoldsThePidAndRefusesASecondOpenUntilReleased) {
  {
    UucpLock::Result first = UucpLock::Acquire(device_, LockDir());
    ASSERT_TRUE(std::holds_alternative<UucpLock>(first));
    EXPECT_TRUE(std::get<UucpLock>(first).held());
    char expected[16];
    std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(getpid()));
    EXPECT_EQ(Contents(LockFile()), expected);

    // The recorded pid is this process's own and alive, so a second lock within one program is
    // refused as well.
    UucpLock::Result second = UucpLock::Acquire(device_, LockDir());
    ASSERT_TRUE(std::holds_alternative<UucpLock::Refusal>(second));
    const auto& refusal = std::get<UucpLock::Refusal>(second);
    EXPECT_TRUE(refusal.inUse);
    EXPECT_NE(refusal.message.find(device_), std::string::npos) << refusal.message;
  }
  // Leaving the block destroyed `first`, which removed its file.
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_TRUE(std::holds_alternative<UucpLock>(UucpLock::Acquire(device_, LockDir())));
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("LTMP.")) << entry.path();
  }
}

TEST_F(UucpLockTest, SymlinkAndTargetShareOneLock) {
  fs::create_symlink(device_, dir_ / "alias");
  UucpLock::Result viaTarget = UucpLock::Acquire(device_, LockDir());
  ASSERT_TRUE(std::holds_alternative<UucpLock>(viaTarget));
  // The alias is resolved to the device before the lock's name is formed, so both calls meet the
  // same file.
  UucpLock::Result viaAlias = UucpLock::Acquire((dir_ / "alias").string(), LockDir());
  EXPECT_TRUE(std::holds_alternative<UucpLock::Refusal>(viaAlias));
}

TEST_F(UucpLockTest, StaleAndEmptyLocksAreTakenOver) {
  // 1999999999 lies above the highest pid Linux hands out, so no such process exists; "garbage"
  // parses as 0, which counts as no owner. Each lock taken is released at the end of its round.
  for (const char* contents : {"1999999999\n", "", "garbage\n"}) {
    SCOPED_TRACE(contents);
    std::ofstream(LockFile()) << contents;
    UucpLock::Result lock = UucpLock::Acquire(device_, LockDir());
    ASSERT_TRUE(std::holds_alternative<UucpLock>(lock));
    EXPECT_TRUE(std::get<UucpLock>(lock).held());
  }
}

TEST_F(UucpLockTest, ALiveForeignLockRefusesAndIsNotRemoved) {
  // pid 1 always exists.
  std::ofstream(LockFile()) << "         1\n";
  UucpLock::Result lock = UucpLock::Acquire(device_, LockDir());
  ASSERT_TRUE(std::holds_alternative<UucpLock::Refusal>(lock));
  // The space after the 1 keeps a longer pid such as 12 from matching.
  EXPECT_NE(std::get<UucpLock::Refusal>(lock).message.find("Prozess 1 "), std::string::npos);
  EXPECT_EQ(Contents(LockFile()), "         1\n");
}

// A child that waits until it is killed, killed and reaped at the end.
class LiveProcess {
 public:
  LiveProcess() : pid_(fork()) {
    if (pid_ == 0) {
      // The child never leaves the constructor, so it runs none of the test's code.
      for (;;) pause();
    }
  }
  ~LiveProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // Without reaping, the killed child would remain as a zombie whose pid still answers
      // kill(pid, 0).
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// A killed owner leaves its lock, and its pid comes round again: a process that started
// after the lock was written cannot be its owner.
TEST_F(UucpLockTest, ALockIsHeldByItsPidOnlyIfThatProcessStartedBeforeTheLockWasWritten) {
  struct Case {
    const char* what;
    std::chrono::seconds lockAge;  // how long before the process's start it was written
    bool takenOver;
  };
  // A lock counts as left over when the process started more than 10 s after the file's time. With
  // the start at S, the file times are about S+5, S-3 and S-3600; only the last, plus 10, is still
  // before S.
  for (const Case& c : {Case{"written after the start", std::chrono::seconds(-5), false},
                        Case{"written within the clocks' margin before", std::chrono::seconds(3), false},
                        Case{"written an hour before", std::chrono::seconds(3600), true}}) {
    SCOPED_TRACE(c.what);
    LiveProcess owner;
    ASSERT_GT(owner.pid(), 0);
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(owner.pid()));
    std::ofstream(LockFile()) << text;
    // Has to follow the write, which sets the file's time to now.
    fs::last_write_time(LockFile(), fs::file_time_type::clock::now() - c.lockAge);

    UucpLock::Result lock = UucpLock::Acquire(device_, LockDir());
    if (c.takenOver) {
      ASSERT_TRUE(std::holds_alternative<UucpLock>(lock));
      EXPECT_TRUE(std::get<UucpLock>(lock).held());
      char mine[16];
      std::snprintf(mine, sizeof mine, "%10d\n", static_cast<int>(getpid()));
      // After the takeover the file names this process instead of the child.
      EXPECT_EQ(Contents(LockFile()), mine);
    } else {
      ASSERT_TRUE(std::holds_alternative<UucpLock::Refusal>(lock));
      EXPECT_NE(std::get<UucpLock::Refusal>(lock).message.find(std::to_string(owner.pid())),
                std::string::npos);
      EXPECT_EQ(Contents(LockFile()), text);
      // A refusal leaves no UucpLock that would remove the file, so the test does it.
      fs::remove(LockFile());
    }
  }
}

TEST_F(UucpLockTest, ReleaseKeepsALockSomebodyElseTookOver) {
  {
    UucpLock::Result lock = UucpLock::Acquire(device_, LockDir());
    ASSERT_TRUE(std::holds_alternative<UucpLock>(lock));
    // Overwrites the pid while the lock is held. On release the file no longer names this process,
    // so it must stay.
    std::ofstream(LockFile()) << "         1\n";
  }
  EXPECT_TRUE(fs::exists(LockFile()));
}

TEST_F(UucpLockTest, MissingLockDirectoryMeansNoLockAndNoRefusal) {
  UucpLock::Result lock = UucpLock::Acquire(device_, (dir_ / "absent").string());
  ASSERT_TRUE(std::holds_alternative<UucpLock>(lock));
  // Opening the temporary file fails with ENOENT, which yields an empty lock instead of a refusal.
  EXPECT_FALSE(std::get<UucpLock>(lock).held());
}

TEST(UucpLockNameTest, FollowsTheDeviceNameBelowDev) {
  EXPECT_EQ(UucpLock::LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  // A slash below /dev/ becomes an underscore, since the name must be a single file in the lock
  // directory.
  EXPECT_EQ(UucpLock::LockFileName("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(UucpLock::LockFileName("/tmp/x/ttyX"), "LCK..ttyX");
}

}  // namespace
}  // namespace zz::hostport
