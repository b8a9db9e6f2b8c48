/*
 * Runs file calls against a temporary directory through the recorder and checks which operations
 * it lists, in what order and with which bytes. The fixture writes two host files, maps the
 * directory as drive D and puts the recorder in front of the host's file system, so a test acts
 * through Files() with DOS paths and reads the result from files_. Within a test the operations
 * accumulate, so an index in a check counts on the steps before it.
 */
#include "platform/dos/testing/recording_file_system.h"

#include <gtest/gtest.h>

#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"

namespace zz::dos {
namespace {

using Kind = DiskOperation::Kind;

class RecordingFileSystemTest : public ::testing::Test {
 protected:
  RecordingFileSystemTest() : host_(MakeDrives()) {}
  // The files are there before the recording starts.
  DriveTable MakeDrives() {
    WriteHostFile(tmp_.File("OLD.TXT"), "old");
    WriteHostFile(tmp_.File("sub/IN.TXT"), "inner");
    DriveTable drives;
    drives.Map('D', tmp_.path());
    return drives;
  }
  // Takes the tail of the list from index `first`, so a test can check what its latest step added;
  // empty when nothing came after.
  std::vector<Kind> KindsFrom(size_t first) const {
    std::vector<Kind> kinds;
    for (size_t i = first; i < files_->Operations().size(); ++i) {
      kinds.push_back(files_->Operations()[i].kind);
    }
    return kinds;
  }

  // The order of these members is needed: tmp_ must exist when MakeDrives writes into it, host_
  // must have run MakeDrives before files_ takes the initial disk, and use_ goes first at the end,
  // while the recorder still lives.
  ScopedTempDirectory tmp_{ScopedTempDirectory::Place::kMemory};
  HostFileSystem host_;
  std::unique_ptr<RecordingFileSystem> files_ = std::make_unique<RecordingFileSystem>(host_, tmp_.path());
  ScopedFileSystem use_{*files_};
};

TEST_F(RecordingFileSystemTest, TheInitialDiskIsWhatTheRootHolds) {
  EXPECT_EQ(files_->Initial().Files(),
            (std::map<std::string, std::string>{{"OLD.TXT", "old"}, {"sub/IN.TXT", "inner"}}));
  EXPECT_TRUE(files_->Operations().empty());
}

TEST_F(RecordingFileSystemTest, BytesCountOnceTheyLeaveTheBufferAndACloseSyncs) {
  auto out = Files().Open("D:\\NEW.TXT", "wb");
  ASSERT_TRUE(out);
  // Creating the file changes a name at once, before a byte is written.
  ASSERT_EQ(files_->Operations().size(), 1u);
  EXPECT_EQ(files_->Operations()[0].kind, Kind::kNames);
  EXPECT_EQ(files_->Operations()[0].names.front().first, "NEW.TXT");
  out->Write("abc");
  EXPECT_EQ(files_->Operations().size(), 1u) << "still in the stream's buffer";
  out->Close();
  ASSERT_EQ(KindsFrom(1), (std::vector<Kind>{Kind::kWrite, Kind::kSyncFile}));
  EXPECT_EQ(files_->Operations()[1].bytes, "abc");
  EXPECT_EQ(files_->Operations()[1].file, files_->Operations()[2].file);

  // In place: only the changed bytes; a shorter file is a truncation first.
  out = Files().Open("D:\\OLD.TXT", "r+b");
  out->Seek(1, SeekFrom::kStart);
  out->Write("L");
  // Sync writes out and syncs the one changed byte, so the Close after it adds nothing: operations
  // 3 and 4 are all.
  out->Sync();
  out->Close();
  ASSERT_EQ(KindsFrom(3), (std::vector<Kind>{Kind::kWrite, Kind::kSyncFile}));
  EXPECT_EQ(files_->Operations()[3].offset, 1u);
  EXPECT_EQ(files_->Operations()[3].bytes, "L");
  Files().Open("D:\\OLD.TXT", "wb")->Close();
  EXPECT_EQ(KindsFrom(5), (std::vector<Kind>{Kind::kTruncate}))
      << "a close with nothing written since does not sync";

  // A write over a page boundary is one per page.
  out = Files().Open("D:\\NEW.TXT", "wb");
  out->Write(std::string(5000, 'p'));
  out->Close();
  // NEW.TXT held "abc", so opening it with "wb" truncates first. The 5000 bytes then split at
  // 4096, which leaves 904 for the second page.
  ASSERT_EQ(KindsFrom(6), (std::vector<Kind>{Kind::kTruncate, Kind::kWrite, Kind::kWrite, Kind::kSyncFile}));
  EXPECT_EQ(files_->Operations()[8].offset, 4096u);
  EXPECT_EQ(files_->Operations()[8].bytes.size(), 904u);

  // A read after a write settles the buffer: the bytes are on the disk from then on.
  out = Files().Open("D:\\NEW.TXT", "r+b");
  out->Write("Q");
  char byte;
  out->Read(&byte, 1);
  EXPECT_EQ(KindsFrom(10), (std::vector<Kind>{Kind::kWrite}));
  // Destroying the stream closes it, and the write of "Q" has not been synced yet.
  out.reset();
  EXPECT_EQ(KindsFrom(11), (std::vector<Kind>{Kind::kSyncFile})) << "closed as it goes";
}

TEST_F(RecordingFileSystemTest, ARenameIsOneStepAndDirectorySyncsNameTheirDirectory) {
  ASSERT_TRUE(Files().Rename("D:\\OLD.TXT", "D:\\MOVED.TXT"));
  ASSERT_TRUE(Files().SyncDirectoryOf("D:\\SUB\\IN.TXT"));
  ASSERT_TRUE(Files().Remove("D:\\SUB\\IN.TXT"));
  const std::vector<DiskOperation>& ops = files_->Operations();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, Kind::kNames);
  EXPECT_EQ(ops[0].names.size(), 2u);
  // A name that went carries no file number; the new name carries the old number.
  EXPECT_EQ(ops[0].names[0], (std::pair<std::string, std::optional<FileNumber>>("OLD.TXT", std::nullopt)));
  EXPECT_EQ(ops[0].names[1], (std::pair<std::string, std::optional<FileNumber>>(
                                 "MOVED.TXT", files_->Initial().names.at("OLD.TXT"))))
      << "the file keeps its number under its new name";
  EXPECT_EQ(ops[1].kind, Kind::kSyncDirectory);
  EXPECT_EQ(ops[1].directory, "sub");
  EXPECT_EQ(ops[2].directory, "sub");
}

TEST_F(RecordingFileSystemTest, TheReportStandsBeforeTheFirstCallAfterIt) {
  bool reported = false;
  files_->SetReportProbe([&] { return reported; });
  auto out = Files().Open("D:\\OLD.TXT", "r+b");
  // Leaves the list empty: the open changed nothing on the disk and "X" is still buffered. The
  // close asks the probe before it writes, which puts the report first.
  out->Write("X");
  reported = true;
  out->Close();
  EXPECT_EQ(KindsFrom(0), (std::vector<Kind>{Kind::kReport, Kind::kWrite, Kind::kSyncFile}));
}

}  // namespace
}  // namespace zz::dos
