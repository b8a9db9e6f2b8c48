/*
 * Checks DOS path resolution against real files below a temporary directory, which the fixture
 * maps as drive D:. A test passes a DOS path to `Resolve` and compares the host path with the
 * spelling the files were created with. Drive C: stays unmapped and is the default current drive,
 * so paths without a prefix start at the host's own directory. The later tests need no files: they
 * split paths and parse mappings as plain strings.
 */
#include "platform/dos/path_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/dos/testing/temp_directory.h"

namespace zz::dos {
namespace {

class PathResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteHostFile(tmp_.File("root/Work/B00.BCK"), "x"));
    // These two names differ only in case, so the host's file system must tell case apart for both
    // files to exist.
    ASSERT_TRUE(WriteHostFile(tmp_.File("root/Work/Both.txt"), "x"));
    ASSERT_TRUE(WriteHostFile(tmp_.File("root/Work/BOTH.TXT"), "x"));
    ASSERT_TRUE(WriteHostFile(tmp_.File("root/Sub/Deep/file.txt"), "x"));
    drives_.Map('D', tmp_.File("root"));
  }

  // Drive 3 is C:. The context refers to `drives_` and `directories_` themselves, so what a test
  // changes in them beforehand counts here.
  ResolvedPath Resolve(std::string_view path, int currentDrive = 3) {
    return ResolveDosPath(path, DriveContext{drives_, currentDrive, directories_});
  }

  ScopedTempDirectory tmp_;
  DriveTable drives_;
  std::array<std::string, 26> directories_;
};

TEST_F(PathResolverTest, ResolvesComponentsWhateverTheirCase) {
  struct Case {
    const char* dosPath;
    const char* hostPath;  // below the temp directory
  };
  // `directories_` is empty, so "D:WORK" starts at D:'s root. "both.Txt" has no exact match; 'O'
  // (0x4F) sorts before 'o' (0x6F), which puts BOTH.TXT first.
  const Case cases[] = {
      {"D:\\WORK\\B00.BCK", "/root/Work/B00.BCK"},
      {"d:/work/b00.bck", "/root/Work/B00.BCK"},
      {"D:\\\\WORK\\\\B00.BCK", "/root/Work/B00.BCK"},
      {"D:\\WORK\\B00.BCK.", "/root/Work/B00.BCK"},  // DOS drops trailing dots
      {"D:\\work\\NEW.LST", "/root/Work/NEW.LST"},   // new names keep their spelling
      {"D:\\NewDir\\Sub\\X.TXT", "/root/NewDir/Sub/X.TXT"},
      {"D:\\WORK\\Both.txt", "/root/Work/Both.txt"},  // an exact match wins
      {"D:\\WORK\\BOTH.TXT", "/root/Work/BOTH.TXT"},
      {"D:\\WORK\\both.Txt", "/root/Work/BOTH.TXT"},  // else the first in byte order
      {"D:\\WORK\\..\\SUB\\.\\DEEP\\FILE.TXT", "/root/Sub/Deep/file.txt"},
      {"D:\\..\\..\\ETC\\PASSWD", "/root/ETC/PASSWD"},  // never above the drive's root
      {"D:\\NEW\\..\\WORK\\B00.BCK", "/root/Work/B00.BCK"},
      {"D:WORK\\B00.BCK", "/root/Work/B00.BCK"},  // another drive: from its directory
      {"D:", "/root"},
      {"D:\\", "/root"},
  };
  for (const Case& c : cases) {
    ResolvedPath resolved = Resolve(c.dosPath);
    EXPECT_EQ(resolved.error, Error::kNone) << c.dosPath;
    EXPECT_EQ(resolved.drive, 4) << c.dosPath;
    EXPECT_EQ(resolved.hostPath, tmp_.path() + c.hostPath) << c.dosPath;
  }
}

TEST_F(PathResolverTest, RelativePathsStartAtTheHostDirectory) {
  ScopedHostDirectory inRoot(tmp_.File("root"));
  EXPECT_EQ(Resolve("WORK\\B00.BCK").hostPath, tmp_.File("root/Work/B00.BCK"));
  // C: is rooted at the host's root, so ".." may leave "root" for the temporary directory, and
  // ROOT then finds "root" again.
  EXPECT_EQ(Resolve("..\\ROOT\\work").hostPath, tmp_.File("root/Work"));
  EXPECT_EQ(Resolve("b00.bck").hostPath, tmp_.File("root/b00.bck"));
  // The current drive's prefix without a separator means its current directory too.
  EXPECT_EQ(Resolve("C:WORK").hostPath, tmp_.File("root/Work"));
  // A drive that is current resolves against the host's directory, inside its root.
  ScopedHostDirectory inWork(tmp_.File("root/Work"));
  EXPECT_EQ(Resolve("D:B00.BCK", 4).hostPath, tmp_.File("root/Work/B00.BCK"));
  // The first ".." goes from Work to D:'s root; the other two stay there.
  EXPECT_EQ(Resolve("..\\..\\..", 4).hostPath, tmp_.File("root"));
}

TEST_F(PathResolverTest, UnmappedCIsTheHostRoot) {
  // The whole host path is upper-cased, temporary directory included, so each level from the
  // host's root down has to be matched whatever its case.
  std::string upper = tmp_.File("root/work/b00.bck");
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::replace(upper.begin(), upper.end(), '/', '\\');
  ResolvedPath resolved = Resolve("C:" + upper);
  EXPECT_EQ(resolved.error, Error::kNone);
  EXPECT_EQ(resolved.drive, 3);
  EXPECT_EQ(resolved.hostPath, tmp_.File("root/Work/B00.BCK"));
}

TEST_F(PathResolverTest, RemembersTheDirectoriesOfOtherDrives) {
  // Index 3 is drive D:, as drive numbers start at 1 and the array at 0.
  directories_[3] = tmp_.File("root/Sub");
  EXPECT_EQ(Resolve("D:DEEP\\FILE.TXT").hostPath, tmp_.File("root/Sub/Deep/file.txt"));
  EXPECT_EQ(Resolve("D:\\WORK").hostPath, tmp_.File("root/Work"));
}

TEST_F(PathResolverTest, ReportsDrivesWithoutMediumAndBadNames) {
  EXPECT_EQ(Resolve("A:\\X").error, Error::kNoMedium);
  // No prefix here: the current drive is 1, A:, which has no mapping.
  EXPECT_EQ(Resolve("X", 1).error, Error::kNoMedium);
  EXPECT_EQ(Resolve("1:\\X").error, Error::kInvalid);
  // The explicit length keeps the NUL and the B in the view; a plain literal would end at "D:\A".
  EXPECT_EQ(Resolve(std::string_view("D:\\A\0B", 6)).error, Error::kInvalid);
}

TEST(PathSplit, SplitsOffTheLastComponent) {
  struct Case {
    const char* path;
    const char* dir;
    const char* last;
  };
  const Case cases[] = {
      {"A:\\X\\*.H", "A:\\X\\", "*.H"}, {"A:*.H", "A:", "*.H"}, {"*.H", "", "*.H"},
      {"\\*.*", "\\", "*.*"},          {"DIR/F", "DIR/", "F"}, {"A:\\", "A:\\", ""},
  };
  for (const Case& c : cases) {
    auto [dir, last] = SplitLastComponent(c.path);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(last, c.last) << c.path;
  }
}

TEST(DriveMappingParse, ReadsDirectoryAndCapacity) {
  std::optional<DriveMapping> plain = ParseDriveMapping("/srv/floppy/");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->root, "/srv/floppy");
  EXPECT_FALSE(plain->capacity);

  std::optional<DriveMapping> small = ParseDriveMapping("/srv/a,freesize=1457664");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->root, "/srv/a");
  EXPECT_EQ(small->capacity, 1457664u);

  // In turn: nothing at all, no directory, no number, a letter after the number, an unknown
  // option, a sign.
  for (const char* bad : {"", ",freesize=10", "/srv/a,freesize=", "/srv/a,freesize=1k",
                          "/srv/a,size=10", "/srv/a,freesize=-1"}) {
    EXPECT_FALSE(ParseDriveMapping(bad)) << bad;
  }
}

TEST(DriveMappingParse, FoldsHostPaths) {
  EXPECT_EQ(AbsoluteHostPath("/a//b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(AbsoluteHostPath("/.."), "/");
}

}  // namespace
}  // namespace zz::dos
