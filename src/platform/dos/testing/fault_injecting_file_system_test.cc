/*
 * Drives the fault-injecting file system over a real one whose drive D: is a temporary directory,
 * and compares what callers were told with the bytes that reached the disk. The fixture installs
 * the faulty layer, so streams are opened through `Files()` while faults are planned on `files_`
 * directly. Two further tests cover how file systems are installed and how the host's one reads
 * its drives from environment variables.
 */
#include "platform/dos/testing/fault_injecting_file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/child_process.h"
#include "platform/dos/testing/temp_directory.h"

namespace zz::dos {
namespace {

class FaultInjectionTest : public ::testing::Test {
 protected:
  FaultInjectionTest() : host_(MakeDrives()), files_(host_), use_(files_) {}

  DriveTable MakeDrives() {
    DriveTable drives;
    drives.Map('D', tmp_.path());
    return drives;
  }

  // Writes three pieces; returns how many Write calls took everything.
  int WriteThree(std::string_view name) {
    auto out = Files().Open(name, "wb");
    EXPECT_TRUE(out);
    int good = 0;
    for (std::string_view piece : {"one", "two", "six"}) {
      if (out->Write(piece) == piece.size()) ++good;
    }
    out->Close();
    return good;
  }

  // Declaration order matters: `MakeDrives` reads `tmp_` while `host_` is built, and destruction
  // in reverse takes `use_` away before the file systems below it.
  ScopedTempDirectory tmp_;
  HostFileSystem host_;
  FaultInjectingFileSystem files_;
  ScopedFileSystem use_;
};

TEST_F(FaultInjectionTest, FailsTheNthWriteOnce) {
  files_.FailWrite(2, Error::kIo);
  auto out = Files().Open("D:\\F.BIN", "wb");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Write("one"), 3u);
  EXPECT_EQ(out->Write("two"), 0u);
  EXPECT_EQ(out->LastError(), Error::kIo);
  // The kOnce fault is spent, and this full write also clears the error reported above.
  EXPECT_EQ(out->Write("six"), 3u);
  EXPECT_EQ(out->LastError(), Error::kNone);
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(ReadHostFile(tmp_.File("F.BIN")), "onesix");
  EXPECT_EQ(files_.WritesSeen(), 3);
  EXPECT_EQ(files_.FaultsInjected(), 1);
}

TEST_F(FaultInjectionTest, PersistentFailureWithShortWriteFillsTheDisk) {
  files_.FailWrite(2, Error::kDiskFull, FaultInjectingFileSystem::Persistence::kPersistent, 1);
  // "one" goes through, "two" gets one byte in and "six" none: one full write, two faults.
  EXPECT_EQ(WriteThree("D:\\G.BIN"), 1);
  EXPECT_EQ(ReadHostFile(tmp_.File("G.BIN")), "onet");
  EXPECT_EQ(files_.FaultsInjected(), 2);
  // Also streams opened later are on the full disk.
  EXPECT_EQ(WriteThree("D:\\H.BIN"), 0);
}

TEST_F(FaultInjectionTest, SweepingTheCountdownReachesEveryWrite) {
  int nth = 1;
  for (;; ++nth) {
    files_.FailWrite(nth, Error::kIo);
    // The fault counter never goes back, so a pass is judged by whether it grew.
    int before = files_.FaultsInjected();
    int good = WriteThree("D:\\S.BIN");
    if (files_.FaultsInjected() == before) {
      EXPECT_EQ(good, 3);
      break;
    }
    EXPECT_EQ(good, 2) << "nth " << nth;
  }
  // Each pass makes 3 writes, so 1 to 3 hit one each. On the fourth pass 9 writes are counted, the
  // fault is due at 13 and the pass ends at 12.
  EXPECT_EQ(nth, 4);
}

TEST_F(FaultInjectionTest, FailsOpensAndClosesAndChoosesFreeSpaceAndTime) {
  files_.FailOpen("b00.lst");
  Error error = Error::kNone;
  EXPECT_FALSE(Files().Open("D:\\B00.LST", "wt", &error));
  EXPECT_EQ(error, Error::kAccessDenied);
  EXPECT_TRUE(Files().Open("D:\\B00.BCK", "wb"));
  EXPECT_EQ(files_.OpenedPaths(), (std::vector<std::string>{"D:\\B00.LST", "D:\\B00.BCK"}));

  files_.FailClose(Error::kIo);
  auto written = Files().Open("D:\\C.BIN", "wb");
  written->Write("x");
  EXPECT_FALSE(written->Close());
  EXPECT_EQ(written->LastError(), Error::kIo);
  auto readOnly = Files().Open("D:\\C.BIN", "rb");
  EXPECT_TRUE(readOnly->Close());  // nothing written, nothing to fail

  files_.SetFreeBytes(4, 1234);
  files_.SetFreeBytes(1, std::nullopt);
  EXPECT_EQ(Files().FreeBytes(4), 1234u);
  EXPECT_FALSE(Files().FreeBytes(1));
  LocalTime fixed;
  fixed.year = 2000;
  fixed.month = 6;
  files_.SetNow(fixed);
  EXPECT_EQ(Files().Now().year, 2000);

  files_.ClearFaults();
  EXPECT_TRUE(Files().Open("D:\\B00.LST", "wt"));
  EXPECT_NE(Files().FreeBytes(4), std::optional<uint32_t>(1234));
}

TEST(FileSystemRegistry, ScopedReplacementNestsAndDriveOfPathUsesIt) {
  ScopedTempDirectory tmp;
  DriveTable drives;
  drives.Map('D', tmp.path());
  HostFileSystem outer(drives);
  {
    ScopedFileSystem useOuter(outer);
    EXPECT_EQ(&Files(), &outer);
    EXPECT_TRUE(outer.ChangeDrive(4));
    EXPECT_EQ(DriveOfPath("B00.BCK"), 4);
    EXPECT_EQ(DriveOfPath("a:B00.BCK"), 1);
    // A prefix that is no letter names no drive, whatever drive is current.
    EXPECT_EQ(DriveOfPath("1:B00.BCK"), 0);
    FaultInjectingFileSystem inner(outer);
    {
      ScopedFileSystem useInner(inner);
      EXPECT_EQ(&Files(), &inner);
    }
    EXPECT_EQ(&Files(), &outer);
    EXPECT_TRUE(outer.ChangeDrive(3));
  }
  // With nothing installed a test binary refuses the host's files rather than reach them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fallback linked into test binaries prints this text and aborts. In the threadsafe style
  // the child runs this test again from its start to get here.
  EXPECT_DEATH(Files(), "install a file system");
}

TEST(FileSystemRegistry, HostFileSystemReadsTheDriveVariables) {
  ScopedTempDirectory tmp;
  ASSERT_EQ(setenv("ZIZEZAZ_DRIVE_B", (tmp.path() + ",freesize=4096").c_str(), 1), 0);
  ASSERT_EQ(setenv("ZIZEZAZ_DRIVE_E", "", 1), 0);  // malformed: left unmapped
  ReloadHostFileSystem();
  EXPECT_EQ(TheHostFileSystem().FreeBytes(2), 4096u);
  EXPECT_FALSE(TheHostFileSystem().FreeBytes(5));
  EXPECT_EQ(TheHostFileSystem().HostPath("B:\\X.BCK"), tmp.File("X.BCK"));
  unsetenv("ZIZEZAZ_DRIVE_B");
  unsetenv("ZIZEZAZ_DRIVE_E");
  // The host file system is shared by the whole process, so the mapping is taken back for the
  // tests that follow.
  ReloadHostFileSystem();
  EXPECT_FALSE(TheHostFileSystem().FreeBytes(2));
}

TEST_F(FaultInjectionTest, StopAtAWriteEndsTheProcessLosingWhatWasBuffered) {
  // What reached the file stays; what sat in the stream's buffer is gone, as in a kill.
  const int code = RunInChildProcess([&] {
    auto out = Files().Open("D:\\K.BIN", "wb");
    out->Write("flushed");
    out->Flush();
    out->Write("buffered");
    // Two writes are counted by now, so the third, "never", ends the child before its bytes are
    // passed on. The fork gave the child its own copy of the counters; the parent's do not move.
    files_.StopAtWrite(1);
    out->Write("never");
  });
  EXPECT_EQ(code, FaultInjectingFileSystem::kStoppedExitCode);
  EXPECT_EQ(ReadHostFile(tmp_.File("K.BIN")), "flushed");
  EXPECT_EQ(RunInChildProcess([] {}), 0);
}

TEST_F(FaultInjectionTest, SyncAndTruncateCountAsWrites) {
  auto out = Files().Open("D:\\S.BIN", "w+b");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Write("abcdef"), 6u);
  // One write is counted, so the fault is due at 3: `Sync` is 2 and passes, `Seek` does not count,
  // `Truncate` is 3 and fails.
  files_.FailWrite(2, Error::kIo);
  EXPECT_TRUE(out->Sync());
  ASSERT_TRUE(out->Seek(2, SeekFrom::kStart));
  EXPECT_FALSE(out->Truncate());
  EXPECT_EQ(out->LastError(), Error::kIo);
  // The fault was kOnce, so the fourth call goes through and cuts the file at offset 2, leaving
  // "ab".
  EXPECT_TRUE(out->Truncate());
  files_.FailWrite(1, Error::kIo, FaultInjectingFileSystem::Persistence::kPersistent);
  EXPECT_FALSE(out->Sync());
  EXPECT_EQ(out->Write("x"), 0u);
  // One from `Truncate`, two from the persistent fault.
  EXPECT_EQ(files_.FaultsInjected(), 3);
  files_.ClearFaults();
  out->Close();
  EXPECT_EQ(ReadHostFile(tmp_.File("S.BIN")), "ab");
}

}  // namespace
}  // namespace zz::dos
