#include <gtest/gtest.h>

#include <filesystem>

#include "pcfiles/archive.h"
#include "pcfiles/archive_entries.h"
#include "pcfiles/archive_replacement.h"
#include "pcfiles/archive_medium.h"
#include "pcfiles/testing/archive_fixture.h"
#include "platform/dos/testing/child_process.h"
#include "platform/dos/testing/memory_stream.h"

namespace zz {
namespace {

using OpenArchiveTest = ArchiveTest;

TEST_F(OpenArchiveTest, NewEmptyArchiveIsHeaderWithOffset33) {
  CreateArchiveState(archiveOperator_);
  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  EXPECT_EQ(WriteDirectory(), DirectoryWrite::kWritten);
  EXPECT_TRUE(CloseArchive());
  EXPECT_EQ(Bytes("D:\\B.BCK"), std::string(archive::kPlainMagic) + U32(33));
}

TEST_F(OpenArchiveTest, PlainArchiveOfOneFileByteForByte) {
  CreateArchiveState(archiveOperator_);
  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  StartArchiveFile("QMX:\\A.H");
  ASSERT_TRUE(WriteArchiveData("AB\n", 3));
  EXPECT_EQ(CurrentFileSize(), 3u);
  ASSERT_EQ(AddEntry(0), EntryAdd::kAdded);
  ASSERT_EQ(WriteDirectory(), DirectoryWrite::kWritten);
  CloseArchive();
  const uint8_t tail[] = {0x24, 0x00, 0x00, 0x00, 0x41, 0x42, 0x0A, 0x21, 0x00, 0x00,
                          0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x51, 0x4D, 0x58,
                          0x3A, 0x5C, 0x41, 0x2E, 0x48, 0x00};
  const std::string expected =
      "QMX BACKUP File - Version 1.0" + std::string(std::begin(tail), std::end(tail));
  ASSERT_EQ(expected.size(), 55u);
  EXPECT_EQ(Bytes("D:\\B.BCK"), expected);

  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  EXPECT_EQ(GetArchiveMode(), ArchiveMode::kReadPlain);
  uint32_t size = 0;
  uint16_t continued = 9;
  ASSERT_EQ(FindEntry("QMX:\\A.H", size, continued), EntryLookup::kFound);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(continued, 0);
  char data[3];
  EXPECT_EQ(ReadArchiveData(data, 3), 3u);
  EXPECT_EQ(std::string(data, 3), "AB\n");
  EXPECT_EQ(FindEntry("qmx:\\a.h", size, continued),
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
    host_.Remove("D:\\B.BCK");
    if (c.file) Put("D:\\B.BCK", *c.file);
    CreateArchiveState(archiveOperator_);
    EXPECT_EQ(OpenArchive("D:\\B.BCK", c.mode), c.result);
    EXPECT_EQ(GetArchiveMode(), c.modeAfter);
    CloseArchive();
    std::string expected;
    if (c.file) expected = *c.file;  // an existing file is not changed
    if (c.modeAfter == ArchiveMode::kCreatedPlain) expected = plain.substr(0, 29) + "0000";
    if (c.modeAfter == ArchiveMode::kCreatedPacked) expected = packed.substr(0, 29) + "0000";
    if (!expected.empty()) {
      EXPECT_EQ(Bytes("D:\\B.BCK"), expected);
    }
  }
}

TEST_F(OpenArchiveTest, WithoutStateOrWhereNothingCanBeCreated) {
  EXPECT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kNoState);
  CreateArchiveState(archiveOperator_);
  EXPECT_EQ(OpenArchive("Q:\\B.BCK", ArchiveMode::kCreatePlain),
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
  for (const Case& c : cases) {
    files_.FailWrite(1, c.error, dos::FaultInjectingFileSystem::Persistence::kPersistent);
    EXPECT_EQ(OpenArchive("D:\\B.BCK", c.mode), c.result);
    EXPECT_FALSE(host_.Exists("D:\\B.BCK"));
    files_.ClearFaults();
  }
}

TEST_F(OpenArchiveTest, CreationTakesTheHeaderFromTheFreeSpace) {
  files_.SetFreeBytes(4, 1000);
  CreateArchiveState(archiveOperator_);
  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kCreatePacked), OpenArchiveResult::kOk);
  EXPECT_EQ(Archive().freeSpace, 1000u - 33u);
  EXPECT_TRUE(ArchivePacked());
}

// The archive's stream runs with an 8192-byte buffer.
class MemoryFiles : public dos::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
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
  dos::ScopedFileSystem use(memory);
  CreateArchiveState(archiveOperator_);
  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  ASSERT_NE(memory.last, nullptr);
  EXPECT_EQ(memory.last->bufferSize(), 8192u);
  CloseArchive();
}

TEST_F(OpenArchiveTest, UnfinishedArchiveKeepsAsciiOffsetAndReadsEmpty) {
  CreateArchiveState(archiveOperator_);
  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  StartArchiveFile("QMX:\\A.H");
  WriteArchiveData("data", 4);
  AddEntry(0);
  CloseArchive();  // the run broke off before the directory
  EXPECT_EQ(Bytes("D:\\B.BCK").substr(29, 4), "0000");

  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  Archive().directory.clear();
  EXPECT_EQ(ReadDirectory(), archive::DirectoryResult::kComplete);
  EXPECT_TRUE(Archive().directory.empty());
  uint32_t size;
  uint16_t continued;
  EXPECT_EQ(FindEntry("QMX:\\A.H", size, continued), EntryLookup::kNotFound);
}

// A new archive written over an existing one: the old archive keeps its name until the
// new one is closed with its directory.
class ReplaceArchiveTest : public ArchiveTest {
 protected:
  const std::string oldArchive = ArchiveBytes("old\n", Record(33, 4, 0, "QMX:\\OLD.H"));
  const std::string newData = std::string(20000, 'n');
  const std::string newArchive =
      ArchiveBytes(newData, Record(33, static_cast<uint32_t>(newData.size()), 0, "QMX:\\NEW.H"));

  void OpenNew(std::string_view path = "D:\\B.BCK") {
    CreateArchiveState(archiveOperator_);
    HoldReplacement();
    ASSERT_EQ(OpenArchive(path, ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
    StartArchiveFile("QMX:\\NEW.H");
    for (size_t at = 0; at < newData.size(); at += 1000) {
      ASSERT_TRUE(WriteArchiveData(newData.data() + at, 1000));
    }
    ASSERT_EQ(AddEntry(0), EntryAdd::kAdded);
  }
  void StoreNew() {
    OpenNew();
    ASSERT_EQ(WriteDirectory(), DirectoryWrite::kWritten);
    ASSERT_TRUE(CloseArchive());
    PutInForce();
  }
  // A replacement closed whole takes the archive's name with its list.
  void PutInForce() {
    if (!ReplacementPending()) return;
    std::unique_ptr<dos::Stream> list = dos::Files().Open("D:\\B.LST.PART", "wt");
    ASSERT_TRUE(list && list->Write("new list") == 8 && list->Close());
    ASSERT_EQ(PutReplacementInForce("D:\\B.LST.PART", "D:\\B.LST"), ReplacementSwitch::kInForce);
  }
  bool Exists(std::string_view path) { return host_.Exists(path); }
};

TEST_F(ReplaceArchiveTest, AStopAtAnyWriteLeavesTheOldArchiveWhole) {
  for (int n = 1;; ++n) {
    Put("D:\\B.BCK", oldArchive);
    Put("D:\\B.LST", "old list");
    const int code = dos::RunInChildProcess([&] {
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
    files_.ClearFaults();
    if (c.closeFails) files_.FailClose(dos::Error::kDiskFull, ".PART");
    OpenNew();
    if (c.directory) {
      ASSERT_EQ(WriteDirectory(), DirectoryWrite::kWritten) << c.what;
    }
    EXPECT_EQ(CloseArchive(), !c.closeFails) << c.what;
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
    fs::permissions(HostFile(c.path), fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read);
    files_.ClearFaults();
    if (c.freeBytes) files_.SetFreeBytes(4, c.freeBytes);
    OpenNew(c.path);
    const std::string replacement = std::string(c.path) + ".PART";
    EXPECT_EQ(Exists(replacement), c.besideTheOld) << c.what;
    EXPECT_EQ(Bytes(c.path) == oldArchive, c.besideTheOld) << c.what;
    ASSERT_EQ(WriteDirectory(), DirectoryWrite::kWritten) << c.what;
    ASSERT_TRUE(CloseArchive()) << c.what;
    PutInForce();
    EXPECT_EQ(Bytes(c.path), newArchive) << c.what;
    EXPECT_FALSE(Exists(replacement)) << c.what;
    EXPECT_EQ(fs::status(HostFile(c.path)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << c.what;
    if (c.name != Name::kSole) {
      EXPECT_EQ(fs::is_symlink(HostFile(c.path)), c.name == Name::kSymbolicLink) << c.what;
      EXPECT_EQ(dos::ReadHostFile(elsewhere), newArchive) << c.what;
    }
  }
}

TEST_F(ReplaceArchiveTest, SomethingElseUnderTheReplacementsNameLeavesTheArchiveToBeWrittenInPlace) {
  Put("D:\\B.BCK", oldArchive);
  std::filesystem::create_directory(HostFile("D:\\B.BCK.PART"));
  StoreNew();
  EXPECT_EQ(Bytes("D:\\B.BCK"), newArchive);
  EXPECT_TRUE(std::filesystem::is_directory(HostFile("D:\\B.BCK.PART")));
}

TEST_F(ReplaceArchiveTest, ALeftoverReplacementGoesWithTheNextRunThatWritesTheArchive) {
  Put("D:\\B.BCK", oldArchive);
  Put("D:\\B.BCK.PART", "left by a killed backup");
  CreateArchiveState(archiveOperator_);
  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  ASSERT_TRUE(CloseArchive());
  EXPECT_TRUE(Exists("D:\\B.BCK.PART")) << "a reader does not hold the archive alone";
  ASSERT_EQ(OpenArchive("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
  ASSERT_TRUE(CloseArchive());
  EXPECT_FALSE(Exists("D:\\B.BCK.PART"));
  EXPECT_EQ(Bytes("D:\\B.BCK"), oldArchive);
}

TEST_F(OpenArchiveTest, TakeMediumChangeStartsAtOneAndReportsNothing) {
  CreateArchiveState(archiveOperator_);
  MediumNumber medium = 0;
  EXPECT_FALSE(TakeMediumChange(medium));
  EXPECT_EQ(medium, 1);
}

}  // namespace
}  // namespace zz
