/*
 * Exercises HostFileSystem on real files in a temporary directory, comparing what a DOS caller
 * sees with what lies on the host. The fixture maps D: to a small set of names in mixed case and
 * A: to an empty folder with a capacity of 1000 bytes, leaves B: and Q: without a medium, and
 * makes the temporary directory the current one, which C: reports. Tests change files both through
 * the DOS calls and directly on the host, and read the host file back where the stored bytes
 * matter.
 */
#include "platform/dos/host_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dos/free_space.h"
#include "platform/dos/host_directory.h"
#include "platform/dos/host_stream.h"
#include "platform/dos/testing/temp_directory.h"

namespace zz::dos {
namespace {

std::string DosForm(std::string hostPath) {
  std::replace(hostPath.begin(), hostPath.end(), '/', '\\');
  return hostPath;
}

// Keeps the order of the search, so the comparisons check sorting as well as selection.
std::vector<std::string> Names(const std::vector<FoundFile>& found) {
  std::vector<std::string> names;
  for (const FoundFile& file : found) names.push_back(file.name);
  return names;
}

class HostFilesTest : public ::testing::Test {
 protected:
  HostFilesTest() : home_(tmp_.path()), files_(MakeDrives()) {}

  // A: gets room for 1000 bytes, small enough to trace by hand; D: has no capacity and reports the
  // host's free space.
  DriveTable MakeDrives() {
    DriveTable drives;
    drives.Map('D', tmp_.File("d"));
    drives.Map('A', tmp_.File("a"), 1000);
    return drives;
  }

  // The drives are mapped before their folders exist, and the folders are made here. Each file on
  // D: holds five bytes, the size checked later; A: starts empty.
  void SetUp() override {
    for (const char* name : {"d/B00.BCK", "d/b01.bck", "d/README", "d/.hidden", "d/a.h",
                             "d/Z.H", "d/SUB/inner.h"}) {
      ASSERT_TRUE(WriteHostFile(tmp_.File(name), "12345"));
    }
    ASSERT_TRUE(MakeHostDirectory(tmp_.File("a")));
  }

  // The order matters: `home_` and `files_` are built from `tmp_`, and destruction runs backwards,
  // so the directory outlives both.
  ScopedTempDirectory tmp_;
  ScopedHostDirectory home_;
  HostFileSystem files_;
};

TEST_F(HostFilesTest, FindAppliesDosPatternsAndAttributes) {
  EXPECT_EQ(Names(files_.Find("D:\\*.BCK", 0)), (std::vector<std::string>{"B00.BCK", "b01.bck"}));
  // Sorting ignores case: "a.h" comes before "B00.BCK", although 'a' (0x61) follows 'B' (0x42) in
  // byte order.
  EXPECT_EQ(Names(files_.Find("D:*.*", 0)),
            (std::vector<std::string>{"a.h", "B00.BCK", "b01.bck", "README", "Z.H"}));
  // A pattern without a dot takes only names without an extension, and SUB stays out because
  // directories were not asked for.
  EXPECT_EQ(Names(files_.Find("d:/*", 0)), (std::vector<std::string>{"README"}));
  EXPECT_EQ(Names(files_.Find("D:\\*.*", FileAttributes::kDirectory)),
            (std::vector<std::string>{"a.h", "B00.BCK", "b01.bck", "README", "SUB", "Z.H"}));
  // The attribute adds hidden files to the plain ones rather than selecting them alone.
  EXPECT_EQ(Names(files_.Find("D:\\*.*", FileAttributes::kHidden)),
            (std::vector<std::string>{".hidden", "a.h", "B00.BCK", "b01.bck", "README", "Z.H"}));
  EXPECT_EQ(Names(files_.Find("D:\\sub\\*.H", 0)), (std::vector<std::string>{"inner.h"}));
  EXPECT_EQ(Names(files_.Find("D:\\readme", 0)), (std::vector<std::string>{"README"}));
  EXPECT_TRUE(files_.Find("D:\\NOPE\\*.*", 0).empty());
  EXPECT_TRUE(files_.Find("D:\\", 0).empty());
  EXPECT_TRUE(files_.Find("Q:\\*.*", 0).empty());

  std::vector<FoundFile> found = files_.Find("D:\\B00.BCK", 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 5u);
  EXPECT_EQ(found[0].attributes & FileAttributes::kDirectory, 0);
}

TEST_F(HostFilesTest, FindsANameWithoutWildcardsAsOpenFindsIt) {
  // Two names differing only in case need a host that tells them apart. 'T' (0x54) sorts before
  // 't' (0x74), so Twin.h is the first match for a spelling that neither has.
  ASSERT_TRUE(WriteHostFile(tmp_.File("d/Twin.h"), "upper"));
  ASSERT_TRUE(WriteHostFile(tmp_.File("d/twin.h"), "lower"));
  struct Case {
    const char* pattern;
    uint8_t attributes;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"D:\\TWIN.H", 0, {"Twin.h"}},  // one file, the first in byte order
      {"D:\\twin.h", 0, {"twin.h"}},  // as spelled wins
      {"D:\\*.H", 0, {"a.h", "Twin.h", "twin.h", "Z.H"}},
      {"d:/sub/../Z.H.", 0, {"Z.H"}},
      {"D:\\.HIDDEN", 0, {}},
      {"D:\\.HIDDEN", FileAttributes::kHidden, {".hidden"}},
      {"D:\\SUB", 0, {}},
      {"D:\\SUB", FileAttributes::kDirectory, {"SUB"}},
      {"D:\\NOPE\\A.H", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(files_.Find(c.pattern, c.attributes)), c.names) << c.pattern;
  // Open must pick the same twin as Find; the contents, five bytes each, tell which one it was.
  std::unique_ptr<Stream> twin = files_.Open("D:\\TWIN.H", "rb");
  ASSERT_TRUE(twin);
  char text[5];
  EXPECT_EQ(std::string(text, twin->Read(text, sizeof text)), "upper");
}

TEST_F(HostFilesTest, NamesCreatedAndRemovedDuringTheRunAreSeen) {
  // Each step asks in another case than the host spells the name, after the directory
  // was read for a name that was missing.
  EXPECT_TRUE(files_.Find("D:\\NEW.H", 0).empty());
  EXPECT_FALSE(files_.Exists("D:\\New.h"));
  std::unique_ptr<Stream> created = files_.Open("D:\\new.h", "wb");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->Write("abc"), 3u);
  EXPECT_TRUE(created->Close());
  EXPECT_EQ(Names(files_.Find("D:\\NEW.H", 0)), (std::vector<std::string>{"new.h"}));
  EXPECT_TRUE(files_.Exists("D:\\NEW.H"));
  EXPECT_TRUE(files_.Open("D:\\New.H", "rb"));
  // Opening for writing in another case reuses the file rather than making a twin.
  EXPECT_TRUE(files_.Open("D:\\NEW.H", "ab"));
  // Read by exact spelling on the host: nothing there means the append went to new.h.
  EXPECT_EQ(ReadHostFile(tmp_.File("d/NEW.H")), std::nullopt);
  EXPECT_TRUE(files_.Remove("D:\\NEW.H"));
  EXPECT_FALSE(files_.Exists("D:\\new.h"));
  EXPECT_TRUE(files_.Find("D:\\NEW.H", 0).empty());
  EXPECT_FALSE(files_.Open("D:\\NEW.H", "rb"));
}

TEST_F(HostFilesTest, ExistsAndRemoveResolveNamesCaseInsensitively) {
  EXPECT_TRUE(files_.Exists("D:\\b00.bck"));
  EXPECT_FALSE(files_.Exists("D:\\B02.BCK"));
  EXPECT_FALSE(files_.Exists("Q:\\B00.BCK"));
  EXPECT_TRUE(files_.Remove("D:\\B00.bck"));
  EXPECT_FALSE(files_.Exists("D:\\B00.BCK"));
  EXPECT_FALSE(files_.Remove("D:\\B00.BCK"));
  EXPECT_EQ(files_.HostPath("D:\\sub\\INNER.H"), tmp_.File("d/SUB/inner.h"));
}

// Host names are UTF-8, DOS names CP437: a name is found, listed, created and shown in
// CP437; a host character without a CP437 form shows as '?' and cannot be named.
TEST_F(HostFilesTest, HostNamesInUtf8AreCp437ForDos) {
  ASSERT_TRUE(WriteHostFile(tmp_.File("d/Größe.h"), "1"));
  ASSERT_TRUE(WriteHostFile(tmp_.File("d/日本.h"), "2"));
  ASSERT_TRUE(MakeHostDirectory(tmp_.File("d/Zähler")));
  // In CP437 0x94 is ö and 0xE1 is ß. The literal is split because the following 'e' would
  // otherwise be read as another hex digit.
  EXPECT_EQ(Names(files_.Find("D:\\G*.H", 0)), std::vector<std::string>{"Gr\x94\xE1" "e.h"});
  // 日本 becomes two question marks, which fit the pattern; a.h and Z.H match as well because '?'
  // also accepts the end of the name.
  EXPECT_EQ(Names(files_.Find("D:\\??.H", 0)), (std::vector<std::string>{"??.h", "a.h", "Z.H"}));
  EXPECT_TRUE(files_.Exists("D:\\GR\x94\xE1" "E.H"));
  EXPECT_FALSE(files_.Exists("D:\\??.H"));
  // The folder exists and takes its host spelling, while the file does not and keeps the case it
  // was asked in.
  EXPECT_EQ(files_.HostPath("D:\\Z\x84HLER\\NEU\x84.H"), tmp_.File("d/Zähler/NEUä.H"));
  Error error = Error::kNone;
  ASSERT_NE(files_.Open("D:\\Z\x84hler\\Neu\x84.h", "wb", &error), nullptr);
  EXPECT_TRUE(HostEntryExists(tmp_.File("d/Zähler/Neuä.h")));
  EXPECT_TRUE(files_.ChangeDirectory("D:\\Z\x84HLER"));
  EXPECT_TRUE(files_.ChangeDrive(4));
  EXPECT_EQ(files_.CurrentDirectory(), "D:\\Z\x84hler");
}

TEST_F(HostFilesTest, ChangesDrivesAndDirectoriesAsDosDoes) {
  EXPECT_EQ(files_.CurrentDrive(), 3);
  EXPECT_EQ(files_.CurrentDirectory(), "C:" + DosForm(tmp_.path()));

  EXPECT_FALSE(files_.ChangeDrive(2));  // no medium
  EXPECT_FALSE(files_.ChangeDrive(27));
  EXPECT_TRUE(files_.ChangeDrive(4));
  EXPECT_EQ(files_.CurrentDrive(), 4);
  EXPECT_EQ(files_.CurrentDirectory(), "D:\\");
  EXPECT_TRUE(files_.Exists("readme"));  // relative to D:'s directory now

  EXPECT_TRUE(files_.ChangeDirectory("sub"));
  EXPECT_EQ(files_.CurrentDirectory(), "D:\\SUB");
  EXPECT_FALSE(files_.ChangeDirectory("D:\\NOPE"));
  EXPECT_FALSE(files_.ChangeDirectory("D:\\README"));

  EXPECT_TRUE(files_.ChangeDrive(3));
  EXPECT_EQ(files_.CurrentDirectory(), "C:" + DosForm(tmp_.path()));
  EXPECT_TRUE(files_.ChangeDrive(4));
  EXPECT_EQ(files_.CurrentDirectory(), "D:\\SUB");  // each drive keeps its directory

  // Changing another drive's directory leaves the current one alone.
  EXPECT_TRUE(files_.ChangeDirectory("C:" + DosForm(tmp_.File("a"))));
  EXPECT_EQ(files_.CurrentDirectory(), "D:\\SUB");
  EXPECT_TRUE(files_.ChangeDrive(3));
  EXPECT_EQ(files_.CurrentDirectory(), "C:" + DosForm(tmp_.File("a")));
}

TEST_F(HostFilesTest, FreeSpaceOfACapacityDriveCountsItsFiles) {
  EXPECT_EQ(files_.FreeBytes(1), 1000u);
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/ONE.BCK"), std::string(300, 'x')));
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/DIR/TWO.BCK"), std::string(200, 'x')));
  // 1000 - (300 + 200) leaves 500, so files in subfolders count.
  EXPECT_EQ(files_.FreeBytes(1), 500u);
  // The stored total of 1400 now exceeds the capacity, where a plain unsigned subtraction would
  // wrap.
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/DIR/BIG.BCK"), std::string(900, 'x')));
  EXPECT_EQ(files_.FreeBytes(1), 0u);  // never below zero

  EXPECT_FALSE(files_.FreeBytes(2));   // no medium
  EXPECT_FALSE(files_.FreeBytes(0));
  std::optional<uint32_t> host = files_.FreeBytes(4);
  ASSERT_TRUE(host);
  EXPECT_LE(*host, 0x7FFFFFFFu);
}

// A floppy emulator's folders DISK1, DISK2 ... are media of the drive's capacity each.
TEST_F(HostFilesTest, EachDiskFolderOfACapacityDriveIsAMediumOfItsOwn) {
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/DISK1/B.BCK"), std::string(600, 'x')));
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/disk2/B.BCK"), std::string(100, 'x')));
  ASSERT_TRUE(MakeHostDirectory(tmp_.File("a/DISK3")));
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/DISKETTE/X"), std::string(50, 'x')));
  // DISK1 has 1000 - 600 left, DISK2 1000 - 100 and the empty DISK3 all 1000. For the root and for
  // DISKETTE, whose name has no number after DISK, everything counts: 1000 - (600 + 100 + 50) is
  // 250.
  struct Case {
    const char* path;
    uint32_t free;
  } cases[] = {
      {"A:\\DISK1\\NEW.BCK", 400},
      {"A:\\DISK2\\NEW.BCK", 900},
      {"A:\\DISK3\\NEW.BCK", 1000},
      {"A:\\NEW.BCK", 250},           // the drive itself holds all of them
      {"A:\\DISKETTE\\NEW.BCK", 250},  // no medium folder
  };
  for (const Case& c : cases) EXPECT_EQ(files_.FreeBytesFor(c.path), c.free) << c.path;
  // Writes stop where the folder's medium is full, not the drive.
  std::unique_ptr<Stream> file = files_.Open("A:\\DISK1\\MORE", "wb");
  ASSERT_TRUE(file);
  // The 500 bytes wait in the buffer, so the failure shows at Close, after the 400 that fit were
  // stored.
  file->Write(std::string(500, 'y'));
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(ReadHostFile(tmp_.File("a/DISK1/MORE")).value_or("").size(), 400u);
  ASSERT_TRUE(files_.ChangeDrive(1));
  ASSERT_TRUE(files_.ChangeDirectory("A:\\DISK2"));
  // The drive's current directory selects the medium, so this is DISK2's 1000 - 100.
  EXPECT_EQ(files_.FreeBytes(1), 900u);
}

TEST_F(HostFilesTest, AHostDirectoryIsNamedOnTheDriveThatHoldsItMostClosely) {
  ASSERT_TRUE(MakeHostDirectory(tmp_.File("a/DISK1")));
  EXPECT_EQ(files_.DosFormOfHostDirectory(tmp_.File("a/DISK1")), "A:\\DISK1");
  EXPECT_EQ(files_.DosFormOfHostDirectory(tmp_.File("d")), "D:\\");
  // This directory lies under neither A: nor D:, and it need not exist to be named.
  EXPECT_EQ(files_.DosFormOfHostDirectory(tmp_.File("x")), "C:" + DosForm(tmp_.File("x")));
}

TEST_F(HostFilesTest, FreeSpaceIsAskedOfTheFileSystemThatHoldsThePath) {
  // C: is the whole host: a path below another mount is judged by that mount, not by
  // '/'. /proc is one that never has room.
  ASSERT_TRUE(files_.FreeBytes(3).value_or(0) > 0);
  struct Case {
    const char* path;
    bool room;
  } cases[] = {
      {"C:\\proc\\self\\NEW.BCK", false},
      {"C:\\proc\\NO\\SUCH\\DIR\\NEW.BCK", false},
      {"C:\\NEW.BCK", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_.FreeBytesFor(c.path).value_or(0) > 0, c.room) << c.path;
  }
  // A drive with a capacity still counts its files, wherever the path points.
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/DIR/ONE.BCK"), std::string(300, 'x')));
  EXPECT_EQ(files_.FreeBytesFor("A:\\DIR\\NEW.BCK"), 700u);
  EXPECT_FALSE(files_.FreeBytesFor("B:\\NEW.BCK"));  // no medium
}

TEST(NearestHostDirectory, ClimbsToWhatExists) {
  ScopedTempDirectory tmp;
  ASSERT_TRUE(MakeHostDirectory(tmp.File("sub")));
  EXPECT_EQ(NearestHostDirectory(tmp.File("sub")), tmp.File("sub"));
  EXPECT_EQ(NearestHostDirectory(tmp.File("sub/NEW.BCK")), tmp.File("sub"));
  EXPECT_EQ(NearestHostDirectory(tmp.File("none/deeper/NEW.BCK")), tmp.path());
  EXPECT_EQ(NearestHostDirectory("/"), "/");
  EXPECT_EQ(NearestHostDirectory("/no-such-dir-here/x"), "/");
  // A relative name without a slash ends at the current directory.
  EXPECT_EQ(NearestHostDirectory("no-such-relative-name"), ".");
}

TEST_F(HostFilesTest, WritesPastTheCapacityFailWithDiskFull) {
  ASSERT_TRUE(WriteHostFile(tmp_.File("a/OLD.BCK"), std::string(400, 'o')));
  auto out = files_.Open("A:\\NEW.BCK", "wb");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Write(std::string(500, 'n')), 500u);  // still in the buffer
  EXPECT_TRUE(out->Flush());
  EXPECT_EQ(files_.FreeBytes(1), 100u);
  // Only 100 bytes remain after 400 + 500, but the 150 are accepted into the buffer and the
  // shortage shows at Close, which leaves a file of 500 + 100 bytes.
  EXPECT_EQ(out->Write(std::string(150, 'm')), 150u);
  EXPECT_FALSE(out->Close());
  EXPECT_EQ(out->LastError(), Error::kDiskFull);
  EXPECT_EQ(ReadHostFile(tmp_.File("a/NEW.BCK"))->size(), 600u);  // the medium is full
  EXPECT_EQ(files_.FreeBytes(1), 0u);

  // Overwriting inside the file needs no room; a large direct write is cut at the limit.
  auto again = files_.Open("A:\\NEW.BCK", "r+b");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Write(std::string(600, 'r')), 600u);
  EXPECT_TRUE(again->Flush());
  // The position is at the end of the file and the medium is full, so not one byte fits. A block
  // as large as the buffer is written directly, so the failure shows at once rather than at Close.
  EXPECT_EQ(again->Write(std::string(HostStream::kDefaultBufferSize, 'z')), 0u);
  EXPECT_EQ(again->LastError(), Error::kDiskFull);
  EXPECT_TRUE(again->Close());
  EXPECT_EQ(ReadHostFile(tmp_.File("a/NEW.BCK")), std::string(600, 'r'));
}

TEST_F(HostFilesTest, TextWritesCountTheirCarriageReturns) {
  auto out = files_.Open("A:\\T.LST", "wt");
  ASSERT_TRUE(out);
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "123456789\n";  // 1100 host bytes
  // Write counts the caller's 1000 bytes, not the 100 added carriage returns. With them 1100 bytes
  // meet a capacity of 1000, so Close reports the shortage and the host file stops at 1000.
  EXPECT_EQ(out->Write(lines), lines.size());
  EXPECT_FALSE(out->Close());
  EXPECT_EQ(out->LastError(), Error::kDiskFull);
  EXPECT_EQ(ReadHostFile(tmp_.File("a/T.LST"))->size(), 1000u);
}

}  // namespace
}  // namespace zz::dos
