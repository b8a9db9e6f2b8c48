/*
 * Checks how an archive is opened, written, closed and read back, and compares the resulting files
 * byte for byte. A typical test resets the state, opens in some mode, adds a file through the
 * handle from `BeginFile`, then calls `WriteDirectory` and `Close` in that order, because the
 * header keeps its placeholder offset until the directory is written. The replacement tests add a
 * further step: the closed archive waits under a ".PART" name until it is switched in together
 * with its list. Faults, free space and stops are injected through the fixture's `files_`, while
 * `host_` and `Bytes` look at what really lies on the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pcfiles/backup_archive.h"
#include "pcfiles/testing/archive_fixture.h"
#include "platform/dos/testing/child_process.h"
#include "platform/dos/testing/memory_stream.h"

namespace zz {
namespace {

using OpenArchiveTest = ArchiveTest;

// With no entries the directory starts right behind the header, at 29 bytes of magic + 4 bytes of
// offset = 33. `WriteDirectory` must still run, since it replaces the placeholder offset.
TEST_F(OpenArchiveTest, NewEmptyArchiveIsHeaderWithOffset33) {
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  EXPECT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  EXPECT_TRUE(archive().Close());
  EXPECT_EQ(Bytes("D:\\B.BCK"), std::string(archive::kPlainMagic) + U32(33));
}

TEST_F(OpenArchiveTest, PlainArchiveOfOneFileByteForByte) {
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  file_ = archive().BeginFile("QMX:\\A.H");
  ASSERT_TRUE(file_->Append("AB\n", 3));
  EXPECT_EQ(file_->Size(), 3u);
  ASSERT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  archive().Close();
  const uint8_t tail[] = {0x24, 0x00, 0x00, 0x00, 0x41, 0x42, 0x0A, 0x21, 0x00, 0x00,
                          0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x51, 0x4D, 0x58,
                          0x3A, 0x5C, 0x41, 0x2E, 0x48, 0x00};
  const std::string expected =
      "QMX BACKUP File - Version 1.0" + std::string(std::begin(tail), std::end(tail));
  // 29 bytes of magic + 4 of offset + 3 of data + a record of 8 name bytes and 11 bytes of
  // overhead = 55. This guards the hand-written table itself before it is compared with the file.
  ASSERT_EQ(expected.size(), 55u);
  EXPECT_EQ(Bytes("D:\\B.BCK"), expected);

  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  EXPECT_EQ(archive().Mode(), ArchiveMode::kReadPlain);
  uint32_t size = 0;
  // Starts at a value the lookup should not give, so that the 0 expected below proves `FindEntry`
  // has set it.
  uint16_t continued = 9;
  ASSERT_EQ(archive().FindEntry("QMX:\\A.H", size, continued), EntryLookup::kFound);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(continued, 0);
  char data[3];
  // Nothing seeks between the lookup and this read, so `FindEntry` has to leave the stream at the
  // first data byte of the entry it found.
  EXPECT_EQ(archive().Read(data, 3), 3u);
  EXPECT_EQ(std::string(data, 3), "AB\n");
  EXPECT_EQ(archive().FindEntry("qmx:\\a.h", size, continued),
            EntryLookup::kNotFound);  // names match exactly
}

TEST_F(OpenArchiveTest, ModesAndHeaderChecks) {
  const std::string plain = ArchiveBytes("", "");
  const std::string packed = ArchiveBytes("", "", true);
  using enum OpenArchiveResult;
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no such file
    ArchiveMode mode;
    OpenArchiveResult result;
    // The mode can differ from the one asked for: the magic found in the file decides between
    // plain and packed, and an update of a missing file turns into a creation. A refused open
    // leaves the requested mode standing.
    ArchiveMode modeAfter;
  } cases[] = {
      {"read plain", plain, ArchiveMode::kReadPlain, kOk, ArchiveMode::kReadPlain},
      {"read finds packed", packed, ArchiveMode::kReadPlain, kOk, ArchiveMode::kReadPacked},
      {"read packed unchecked", "garbage", ArchiveMode::kReadPacked, kOk, ArchiveMode::kReadPacked},
      {"read garbage", "garbage", ArchiveMode::kReadPlain, kNotArchive, ArchiveMode::kReadPlain},
      {"read short file", "QMX", ArchiveMode::kReadPlain, kNotArchive, ArchiveMode::kReadPlain},
      {"read missing", std::nullopt, ArchiveMode::kReadPlain, kFailed, ArchiveMode::kReadPlain},
      {"update plain finds packed", packed, ArchiveMode::kUpdatePlain, kOk,
       ArchiveMode::kUpdatePacked},
      {"update packed finds plain", plain, ArchiveMode::kUpdatePacked, kOk,
       ArchiveMode::kUpdatePlain},
      {"update garbage", "garbage", ArchiveMode::kUpdatePacked, kNotArchive,
       ArchiveMode::kUpdatePacked},
      {"update plain missing", std::nullopt, ArchiveMode::kUpdatePlain, kOk,
       ArchiveMode::kCreatedPlain},
      {"update packed missing", std::nullopt, ArchiveMode::kUpdatePacked, kOk,
       ArchiveMode::kCreatedPacked},
      {"existing unchecked", "garbage", ArchiveMode::kUpdateExisting, kOk,
       ArchiveMode::kUpdateExisting},
      {"existing missing", std::nullopt, ArchiveMode::kUpdateExisting, kFailed,
       ArchiveMode::kUpdateExisting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one path, so a file left by the case before would turn a "missing" case into
    // an existing one.
    host_.Remove("D:\\B.BCK");
    if (c.file) Put("D:\\B.BCK", *c.file);
    FreshArchive();
    EXPECT_EQ(archive().Open("D:\\B.BCK", c.mode), c.result);
    EXPECT_EQ(archive().Mode(), c.modeAfter);
    archive().Close();
    std::string expected;
    if (c.file) expected = *c.file;  // an existing file is not changed
    // Creation writes the header at once, but no directory follows here, so the 29 bytes of magic
    // are followed by the placeholder and not by a real offset.
    if (c.modeAfter == ArchiveMode::kCreatedPlain) expected = plain.substr(0, 29) + "0000";
    if (c.modeAfter == ArchiveMode::kCreatedPacked) expected = packed.substr(0, 29) + "0000";
    // Still empty when the file was missing and the open failed; then there is nothing on the disk
    // to compare.
    if (!expected.empty()) {
      EXPECT_EQ(Bytes("D:\\B.BCK"), expected);
    }
  }
}

TEST_F(OpenArchiveTest, WhereNothingCanBeCreated) {
  FreshArchive();
  EXPECT_EQ(archive().Open("Q:\\B.BCK", ArchiveMode::kCreatePlain),
            OpenArchiveResult::kFailed);  // no medium
  // A header that does not fit leaves no stub behind, and says why.
  struct Case {
    dos::Error error;
    ArchiveMode mode;
    OpenArchiveResult result;
  } cases[] = {
      {dos::Error::kDiskFull, ArchiveMode::kCreatePacked, OpenArchiveResult::kMediumFull},
      {dos::Error::kDiskFull, ArchiveMode::kUpdatePlain, OpenArchiveResult::kMediumFull},
      {dos::Error::kIo, ArchiveMode::kCreatePlain, OpenArchiveResult::kFailed},
  };
  // The update case also ends up writing a header, because the case before it left no file behind
  // and an update of a missing file creates one. Only a full disk gets its own result; another
  // write error is a plain failure.
  for (const Case& c : cases) {
    files_.FailWrite(1, c.error, dos::FaultInjectingFileSystem::Persistence::kPersistent);
    EXPECT_EQ(archive().Open("D:\\B.BCK", c.mode), c.result);
    EXPECT_FALSE(host_.Exists("D:\\B.BCK"));
    files_.ClearFaults();
  }
}

// The space left must be set before the open, which reads it and then takes off the header: 1000 -
// 33 = 967. Drives count from A: = 1, so 4 is D:.
TEST_F(OpenArchiveTest, CreationTakesTheHeaderFromTheFreeSpace) {
  files_.SetFreeBytes(4, 1000);
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePacked), OpenArchiveResult::kOk);
  EXPECT_EQ(archive().FreeSpace(), 1000u - 33u);
  EXPECT_TRUE(archive().Packed());
}

// The archive's stream runs with an 8192-byte buffer.
class MemoryFiles : public dos::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // Ignores path and mode and hands out a fresh empty stream for each call; `last` follows the
  // newest one.
  std::unique_ptr<dos::Stream> Open(std::string_view, std::string_view,
                                    dos::Error* = nullptr) override {
    auto stream = std::make_unique<MemoryStream>();
    last = stream.get();
    return stream;
  }
  MemoryStream* last = nullptr;  // owned by the archive
};

TEST_F(OpenArchiveTest, StreamIsBufferedWith8192Bytes) {
  MemoryFiles memory(files_);
  // Declared after `memory` and so destroyed before it: the wrapper outlives the scope in which it
  // is in use.
  dos::ScopedFileSystem use(memory);
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  ASSERT_NE(memory.last, nullptr);
  // Must be looked at before `Close`, which destroys the stream `last` points to.
  EXPECT_EQ(memory.last->bufferSize(), 8192u);
  archive().Close();
}

TEST_F(OpenArchiveTest, UnfinishedArchiveKeepsAsciiOffsetAndReadsEmpty) {
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  file_ = archive().BeginFile("QMX:\\A.H");
  file_->Append("data", 4);
  file_->Finish(EntryEnd::kEndsHere);
  archive().Close();  // the run broke off before the directory
  EXPECT_EQ(Bytes("D:\\B.BCK").substr(29, 4), "0000");

  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  // Empties the directory held in memory, so that the result below comes from the file alone and
  // not from the entry added while writing.
  archive().DropDirectory();
  EXPECT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  EXPECT_TRUE(archive().Directory().empty());
  uint32_t size;
  uint16_t continued;
  EXPECT_EQ(archive().FindEntry("QMX:\\A.H", size, continued), EntryLookup::kNotFound);
}

// A new archive written over an existing one: the old archive keeps its name until the
// new one is closed with its directory.
class ReplaceArchiveTest : public ArchiveTest {
 protected:
  const std::string oldArchive = ArchiveBytes("old\n", Record(33, 4, 0, "QMX:\\OLD.H"));
  // More than two fills of the 8192-byte stream buffer, so part of the data has to reach the disk
  // before the close. The length must stay a multiple of 1000, as `OpenNew` appends whole blocks
  // of that size.
  const std::string newData = std::string(20000, 'n');
  const std::string newArchive =
      ArchiveBytes(newData, Record(33, static_cast<uint32_t>(newData.size()), 0, "QMX:\\NEW.H"));

  // Stops with the entry added but no directory written, so that each test decides how the run
  // ends. A failed ASSERT here leaves only this helper, not the test that called it.
  void OpenNew(std::string_view path = "D:\\B.BCK") {
    FreshArchive();
    // Has to follow `FreshArchive`, as the hold belongs to the archive's state, and come before
    // the close, which would otherwise give the new archive its final name at once.
    archive().HoldReplacement();
    ASSERT_EQ(archive().Open(path, ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
    file_ = archive().BeginFile("QMX:\\NEW.H");
    for (size_t at = 0; at < newData.size(); at += 1000) {
      ASSERT_TRUE(file_->Append(newData.data() + at, 1000));
    }
    ASSERT_EQ(file_->Finish(EntryEnd::kEndsHere), EntryAdd::kAdded);
  }
  void StoreNew() {
    OpenNew();
    ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
    ASSERT_TRUE(archive().Close());
    PutInForce();
  }
  // A replacement closed whole takes the archive's name with its list.
  void PutInForce() {
    // Nothing is pending when the archive was written in place; then no list is written either.
    // That is why the fixed D: paths below also serve the floppy case.
    if (!archive().ReplacementPending()) return;
    std::unique_ptr<dos::Stream> list = dos::Files().Open("D:\\B.LST.PART", "wt");
    // The list must be closed before the switch, so that its 8 bytes are in the file when it gets
    // its final name.
    ASSERT_TRUE(list && list->Write("new list") == 8 && list->Close());
    ASSERT_EQ(archive().PutReplacementInForce("D:\\B.LST.PART", "D:\\B.LST"), ReplacementSwitch::kInForce);
  }
  bool Exists(std::string_view path) { return host_.Exists(path); }
};

TEST_F(ReplaceArchiveTest, AStopAtAnyWriteLeavesTheOldArchiveWhole) {
  // Moves the stop one write further each round. Once `n` is beyond the last write the child runs
  // to its end with code 0, the new pair is checked, and the loop ends.
  for (int n = 1;; ++n) {
    Put("D:\\B.BCK", oldArchive);
    Put("D:\\B.LST", "old list");
    const int code = dos::RunInChildProcess([&] {
      // Set inside the child only: the stop ends that process, while the parent keeps a file
      // system without the fault for its own `StoreNew` below.
      files_.StopAtWrite(n);
      StoreNew();
    });
    const std::string trace = "stopped at write " + std::to_string(n);
    if (code != dos::FaultInjectingFileSystem::kStoppedExitCode) {
      ASSERT_EQ(code, 0) << trace;
      EXPECT_EQ(Bytes("D:\\B.BCK"), newArchive) << trace;
      EXPECT_EQ(Bytes("D:\\B.LST"), "new list") << trace;
      EXPECT_FALSE(Exists("D:\\B.BCK.PART")) << trace;
      break;
    }
    // The pair stays the old one until both new files are whole.
    EXPECT_EQ(Bytes("D:\\B.BCK"), oldArchive) << trace;
    // The list is renamed first and the archive second, both after the last write to either file,
    // so a stop at a write finds neither name switched.
    EXPECT_EQ(Bytes("D:\\B.LST"), "old list") << trace;
    // The next run that writes the archive drops what the stopped one left.
    StoreNew();
    EXPECT_EQ(Bytes("D:\\B.BCK"), newArchive) << trace;
    EXPECT_FALSE(Exists("D:\\B.BCK.PART")) << trace;
  }
}

TEST_F(ReplaceArchiveTest, ARunThatEndsWithoutANewArchiveKeepsTheOldOne) {
  struct Case {
    const char* what;
    bool closeFails;
    bool directory;
  } cases[] = {
      {"closing the new archive fails", true, true},
      {"the run gave up before the first directory", false, false},
  };
  for (const Case& c : cases) {
    Put("D:\\B.BCK", oldArchive);
    // Keeps the close fault of the first case out of the second, which needs a close that
    // succeeds.
    files_.ClearFaults();
    if (c.closeFails) files_.FailClose(dos::Error::kDiskFull, ".PART");
    OpenNew();
    if (c.directory) {
      ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten) << c.what;
    }
    // Without a directory the close still reports success although the new archive is thrown away,
    // so its result alone does not tell that a new archive exists.
    EXPECT_EQ(archive().Close(), !c.closeFails) << c.what;
    EXPECT_EQ(Bytes("D:\\B.BCK"), oldArchive) << c.what;
    EXPECT_FALSE(Exists("D:\\B.BCK.PART")) << c.what;
  }
}

TEST_F(ReplaceArchiveTest, WithoutRoomBesideTheOldArchiveOrAsALinkTheNewOneIsWrittenInPlace) {
  namespace fs = std::filesystem;
  enum class Name { kSole, kSymbolicLink, kSecondHardLink };
  struct Case {
    const char* what;
    const char* path;
    std::optional<uint32_t> freeBytes;  // none: as the disk has it
    Name name;
    bool besideTheOld;
  } cases[] = {
      {"a disk with room", "D:\\B.BCK", std::nullopt, Name::kSole, true},
      {"a disk without room for both", "D:\\B.BCK", 60000, Name::kSole, false},
      {"a floppy", "A:\\B.BCK", std::nullopt, Name::kSole, false},
      {"a symbolic link to the archive", "D:\\B.BCK", std::nullopt, Name::kSymbolicLink, false},
      {"an archive with a second name", "D:\\B.BCK", std::nullopt, Name::kSecondHardLink, false},
  };
  const std::string elsewhere = tmp_.File("elsewhere.BCK");
  for (const Case& c : cases) {
    // Removes the link itself, not its target; the target goes with the next line, so every case
    // starts from a newly written old archive.
    fs::remove(HostFile(c.path));
    fs::remove(elsewhere);
    ASSERT_TRUE(dos::WriteHostFile(elsewhere, oldArchive));
    if (c.name == Name::kSymbolicLink) {
      fs::create_symlink(elsewhere, HostFile(c.path));
    } else if (c.name == Name::kSecondHardLink) {
      fs::create_hard_link(elsewhere, HostFile(c.path));
    } else {
      Put(c.path, oldArchive);
    }
    // Applied through a symbolic link to its target. The unusual mode shows further down whether
    // the new archive took over the old one's permissions.
    fs::permissions(HostFile(c.path), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read);
    files_.ClearFaults();
    // The name is chosen at the open, before the final size is known. So 60000 bytes count as too
    // little, although the new archive ends up with just 33 + 20000 + 21 = 20054.
    if (c.freeBytes) files_.SetFreeBytes(4, c.freeBytes);
    OpenNew(c.path);
    const std::string replacement = std::string(c.path) + ".PART";
    EXPECT_EQ(Exists(replacement), c.besideTheOld) << c.what;
    // Written in place, the old contents are gone as soon as the file is opened for creation;
    // written beside, they stay until the switch.
    EXPECT_EQ(Bytes(c.path) == oldArchive, c.besideTheOld) << c.what;
    ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten) << c.what;
    ASSERT_TRUE(archive().Close()) << c.what;
    PutInForce();
    EXPECT_EQ(Bytes(c.path), newArchive) << c.what;
    EXPECT_FALSE(Exists(replacement)) << c.what;
    EXPECT_EQ(fs::status(HostFile(c.path)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << c.what;
    if (c.name != Name::kSole) {
      EXPECT_EQ(fs::is_symlink(HostFile(c.path)), c.name == Name::kSymbolicLink) << c.what;
      // Renaming a replacement over the path would cut the tie and leave the old data under the
      // other name; writing in place reaches both names.
      EXPECT_EQ(dos::ReadHostFile(elsewhere), newArchive) << c.what;
    }
  }
}

TEST_F(ReplaceArchiveTest, SomethingElseUnderTheReplacementsNameLeavesTheArchiveToBeWrittenInPlace) {
  Put("D:\\B.BCK", oldArchive);
  std::filesystem::create_directory(HostFile("D:\\B.BCK.PART"));
  StoreNew();
  EXPECT_EQ(Bytes("D:\\B.BCK"), newArchive);
  // The directory is not the archive's own leftover, so it must survive the run.
  EXPECT_TRUE(std::filesystem::is_directory(HostFile("D:\\B.BCK.PART")));
}

TEST_F(ReplaceArchiveTest, ALeftoverReplacementGoesWithTheNextRunThatWritesTheArchive) {
  Put("D:\\B.BCK", oldArchive);
  Put("D:\\B.BCK.PART", "left by a killed backup");
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  ASSERT_TRUE(archive().Close());
  EXPECT_TRUE(Exists("D:\\B.BCK.PART")) << "a reader does not hold the archive alone";
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
  ASSERT_TRUE(archive().Close());
  EXPECT_FALSE(Exists("D:\\B.BCK.PART"));
  // An update closed without a change leaves the archive's bytes as they were, even though it
  // cleared the leftover.
  EXPECT_EQ(Bytes("D:\\B.BCK"), oldArchive);
}

TEST_F(OpenArchiveTest, TakeMediumChangeStartsAtOneAndReportsNothing) {
  FreshArchive();
  // Starts at 0 to show that the number is filled in even when the call returns false.
  MediumNumber medium = 0;
  EXPECT_FALSE(archive().TakeMediumChange(medium));
  EXPECT_EQ(medium, 1);
}

// Two archives on one file keep apart as two runs do: while one writes it, the other is
// refused, and its own operator is told which file another run holds.
TEST_F(OpenArchiveTest, AnArchiveAnotherOneWritesIsRefusedAndItsOperatorTold) {
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  testing::KeyedOperator otherOperator;
  // Declared after its operator, so it is destroyed first and never outlives the object it reports
  // to.
  BackupArchive other(otherOperator);
  EXPECT_EQ(other.Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kInUse);
  EXPECT_EQ(otherOperator.Errors(),
            std::vector<std::string>{"D:\\B.BCK wird von einem anderen Lauf des Programms benutzt"});
  EXPECT_TRUE(archiveOperator_.Errors().empty());
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  ASSERT_TRUE(archive().Close());
  // The refusal is not final: closing the writer releases the file, and the same object can then
  // open it.
  EXPECT_EQ(other.Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
}

}  // namespace
}  // namespace zz
