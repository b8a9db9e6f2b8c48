#include "sim/directory_name_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim/testing/outside_change.h"

namespace zz::sim {
namespace {

namespace fs = std::filesystem;

class DirectoryNameIndexTest : public ::testing::Test {
 protected:
  DirectoryNameIndexTest()
      : dir_(fs::path(::testing::TempDir()) / ("qmxsim_names_" + std::to_string(getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~DirectoryNameIndexTest() override { fs::remove_all(dir_); }

  void Make(const std::string& name) {
    testing::ChangeFromOutside(dir_, [&] { std::ofstream(dir_ / name) << name; });
  }
  // A change from outside that leaves the directory's time as it was: only a re-read
  // of the directory could see it.
  void MakeUnseen(const std::string& name) {
    const fs::file_time_type stamp = fs::last_write_time(dir_);
    std::ofstream(dir_ / name) << name;
    fs::last_write_time(dir_, stamp);
  }

  fs::path dir_;
  DirectoryNameIndex index_;
};

TEST_F(DirectoryNameIndexTest, FindsNamesCaseBlindPreferringTheExactSpelling) {
  for (const char* name : {"Prog.H", "PROG.H", "prog.h", "A.CYC", ".hidden", "x:y"}) Make(name);
  fs::create_directory(dir_ / "Sub");
  struct Case {
    const char* asked;
    const char* found;
  };
  const Case cases[] = {
      {"prog.h", "prog.h"}, {"PROG.H", "PROG.H"}, {"pROG.h", "PROG.H"},  // the first in byte order
      {"a.cyc", "A.CYC"},   {"SUB", "Sub"},       {".HIDDEN", ""},
      {"X:Y", ""},          {"MISSING.H", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(index_.Find(dir_, c.asked), c.found);
  }
  EXPECT_EQ(index_.Find(dir_ / "gone", "A.H"), "");
}

TEST_F(DirectoryNameIndexTest, ChangesFromOutsideAreSeenByTheDirectorysTime) {
  Make("old.h");
  ASSERT_EQ(index_.Find(dir_, "OLD.H"), "old.h");
  // The names are kept while the time stays: what changed unseen is not found ...
  MakeUnseen("unseen.h");
  EXPECT_EQ(index_.Find(dir_, "UNSEEN.H"), "");
  // ... and every change that moves the time is.
  Make("new.h");
  EXPECT_EQ(index_.Find(dir_, "NEW.H"), "new.h");
  EXPECT_EQ(index_.Find(dir_, "UNSEEN.H"), "unseen.h");
  testing::ChangeFromOutside(dir_, [&] { fs::remove(dir_ / "old.h"); });
  EXPECT_EQ(index_.Find(dir_, "OLD.H"), "");
  testing::ChangeFromOutside(dir_, [&] { fs::rename(dir_ / "new.h", dir_ / "Renamed.h"); });
  EXPECT_EQ(index_.Find(dir_, "NEW.H"), "");
  EXPECT_EQ(index_.Find(dir_, "RENAMED.H"), "Renamed.h");
  // The directory replaced by another one of the same name.
  testing::ChangeFromOutside(dir_, [&] {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    std::ofstream(dir_ / "other.h") << "other";
  });
  EXPECT_EQ(index_.Find(dir_, "RENAMED.H"), "");
  EXPECT_EQ(index_.Find(dir_, "OTHER.H"), "other.h");
}

TEST_F(DirectoryNameIndexTest, OwnChangesUpdateTheNamesWithoutAReRead) {
  Make("a.h");
  Make("b.h");
  ASSERT_EQ(index_.Find(dir_, "A.H"), "a.h");
  {
    DirectoryNameIndex::Change change(index_, dir_);
    std::ofstream(dir_ / ".part") << "part";  // a hidden temporary file
  }
  {
    DirectoryNameIndex::Change change(index_, dir_);
    fs::rename(dir_ / ".part", dir_ / "NEW.H");
    change.Added("NEW.H");
  }
  {
    DirectoryNameIndex::Change change(index_, dir_);
    fs::remove(dir_ / "a.h");
    change.Removed("a.h");
  }
  // Unseen by the time, so only the kept names can answer: they followed the changes.
  MakeUnseen("c.h");
  EXPECT_EQ(index_.Find(dir_, "new.h"), "NEW.H");
  EXPECT_EQ(index_.Find(dir_, "A.H"), "");
  EXPECT_EQ(index_.Find(dir_, "B.H"), "b.h");
  EXPECT_EQ(index_.Find(dir_, "C.H"), "");
}

TEST_F(DirectoryNameIndexTest, AnOwnChangeAfterOneFromOutsideReadsTheDirectoryAgain) {
  Make("a.h");
  ASSERT_EQ(index_.Find(dir_, "A.H"), "a.h");
  Make("outside.h");
  {
    DirectoryNameIndex::Change change(index_, dir_);
    std::ofstream(dir_ / "OWN.H") << "own";
    change.Added("OWN.H");
  }
  EXPECT_EQ(index_.Find(dir_, "OUTSIDE.H"), "outside.h");
  EXPECT_EQ(index_.Find(dir_, "own.h"), "OWN.H");
}

}  // namespace
}  // namespace zz::sim
