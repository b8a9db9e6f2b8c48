/*
 * Runs the tilt on a real archive and list in a temporary directory and judges it by what is on
 * the disk afterwards. An add stores the files, RunTilt marks one, and a reconstruct then lists
 * the names still live, so the outcome is read back from the archive and not taken from the exit
 * code. Failing writes, closes and directory syncs are injected through files_ and are cleared
 * before that reading back. The last test tilts nothing: it patches names in the archive's bytes
 * and loads the rebuilt list through the list reader.
 */
#include "operations/tilt.h"

#include "operations/operation_texts.h"
#include "operations/testing/offline_run_fixture.h"
#include "pcfiles/list_file_texts.h"

namespace zz {
namespace {

using Persistence = dos::FaultInjectingFileSystem::Persistence;

class TiltTest : public OfflineRunTest {
 protected:
  TiltTest() {
    Put("A.TXT", "alpha\n");
    Put("B.TXT", "bravo\n");
  }
  // The archive B holding A.H and B.H, packed or plain.
  void StoreBoth(bool packed) {
    // Both files go first, so a second pass does not add to the archive and list of the pass
    // before.
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    // Compression is only switched off here and not on again, so a test that wants both kinds has
    // to store the packed archive first.
    if (!packed) Program().options.compress = false;
    AddFiles("D:A.TXT QMX:\\A.H\r\nD:B.TXT QMX:\\SUB\\B.H\r\n");
  }
  // Under the run's date line.
  const std::string kTiltHead =
      "\r\n" + std::string(list_file::kCommentFileTilt) + std::string(list_file::kBackupList);
};

TEST_F(TiltTest, TakesTheFileOutInPlaceAndNotesItInTheList) {
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    StoreBoth(packed);
    const std::string archive = HostFile("B.BCK");
    const std::string list = HostFile("B.LST");
    EXPECT_EQ(RunTilt("QMX:\\A.H"), std::nullopt) << LastFatalText();
    EXPECT_EQ(HostFile("B.BCK").size(), archive.size()) << "the entry's record and data stay";
    EXPECT_EQ(Reconstructed(), (std::set<std::string>{"QMX:\\SUB\\B.H"}));
    // With no A.H left on the PC, the existence check below can only see a file this extract
    // wrote.
    host_.Remove("A.H");
    EXPECT_EQ(RunExtract("QMX:\\A.H"), 2);
    EXPECT_EQ(fatalCode_, 45) << "the list names it, the archive no longer holds it";
    EXPECT_FALSE(host_.Exists("A.H"));
    EXPECT_EQ(RunExtract("QMX:\\SUB\\B.H"), std::nullopt) << LastFatalText();
    EXPECT_EQ(HostFile("B.H"), "bravo\r\n");

    // Read after the reconstruct and the extracts, so this also shows that none of them rewrote
    // the list. On success the tilted name is the last thing noted.
    const std::string after = HostFile("B.LST");
    ASSERT_TRUE(after.starts_with(list)) << "the list is only appended to";
    const std::string added = after.substr(list.size());
    EXPECT_NE(added.find(kTiltHead), std::string::npos) << added;
    EXPECT_TRUE(added.ends_with("\r\n; QMX:\\A.H")) << added;
  }
}

// The three names are one already tilted, one that was not stored and a directory holding a file.
// Each run gives no exit code, because TiltFile returns kFailed here instead of stopping the
// program.
TEST_F(TiltTest, ANameNotInTheArchiveIsAnErrorThatChangesNothing) {
  StoreBoth(true);
  ASSERT_EQ(RunTilt("QMX:\\A.H"), std::nullopt);
  const std::string archive = HostFile("B.BCK");
  for (const char* name : {"QMX:\\A.H", "QMX:\\NONE.H", "QMX:\\SUB"}) {
    SCOPED_TRACE(name);
    // The search below starts at this offset; otherwise the message shown for an earlier name
    // would satisfy it.
    const size_t shown = screen_.LineOutput().size();
    ASSERT_EQ(RunTilt(name), std::nullopt);
    EXPECT_EQ(HostFile("B.BCK"), archive);
    EXPECT_TRUE(HostFile("B.LST").ends_with(std::string("\r\n; ") + name + "\r\n; " +
                                            operation_texts::FilesNotFound()));
    EXPECT_NE(screen_.LineOutput().find(operation_texts::FilesNotFound(), shown),
              std::string::npos);
  }
  EXPECT_EQ(Reconstructed(), (std::set<std::string>{"QMX:\\SUB\\B.H"}));
}

TEST_F(TiltTest, WithoutAnArchiveTheRunStopsAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string text;
  } cases[] = {
      {"no archive", [&] { host_.Remove("B.BCK"); }, operation_texts::ArchiveCannotBeCreated()},
      {"a list that cannot be opened", [&] { files_.FailOpen("B.LST"); },
       operation_texts::ListCannotBeOpened()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreBoth(true);
    c.prepare();
    // Read after the preparation: with the archive removed this is "<missing>", and the comparison
    // at the end shows that the tilt did not create one.
    const std::string archive = HostFile("B.BCK");
    EXPECT_EQ(RunTilt("QMX:\\A.H"), 2);
    files_.ClearFaults();
    EXPECT_EQ(LastFatalText(), c.text);
    EXPECT_EQ(HostFile("B.BCK"), archive);
  }
}

// Every write of a tilt failed in turn: the run says the file is gone only when it is.
TEST_F(TiltTest, AFailedWriteNeverPassesForATilt) {
  StoreBoth(true);
  const std::string archive = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  for (Persistence persistence : {Persistence::kOnce, Persistence::kPersistent}) {
    // Pass n fails the n-th write, so the sweep needs no knowledge of how many writes a tilt
    // makes. It ends at the first n that no write reaches.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(persistence == Persistence::kOnce ? "once" : "from here on") +
                   " at write " + std::to_string(n));
      Put("B.BCK", archive);
      Put("B.LST", list);
      // The fault counter runs on across passes, so only its growth tells whether this pass hit a
      // write.
      const int before = files_.FaultsInjected();
      files_.FailWrite(n, dos::Error::kIo, persistence);
      const std::optional<int> code = RunTilt("QMX:\\A.H");
      files_.ClearFaults();
      const bool gone = !Reconstructed().contains("QMX:\\A.H");
      // No write failed, so this was an ordinary tilt: it has to succeed, and larger values of n
      // would add nothing.
      if (files_.FaultsInjected() == before) {
        EXPECT_EQ(code, std::nullopt);
        EXPECT_TRUE(gone);
        break;
      }
      if (code == std::nullopt) {
        EXPECT_TRUE(gone) << "a tilt that returned took the file out";
      } else if (code == 2 && LastFatalText() != operation_texts::TiltNotDurable()) {
        EXPECT_FALSE(gone) << "a tilt that failed left the file in";
        EXPECT_EQ(LastFatalText(), operation_texts::ArchiveWriteError());
      } else if (code == 2) {
        // Neither the mark nor taking it back reached the disk: the run says so.
        EXPECT_EQ(persistence, Persistence::kPersistent);
      } else {
        EXPECT_EQ(code, 3) << "only the list's own write failures end with 3";
        EXPECT_FALSE(gone) << "the list's notes are on the disk before the mark";
      }
      ASSERT_LT(n, 100) << "the sweep does not end";
    }
  }
}

// A sync that fails, of the archive, of the list or of the list's directory, is a failed
// run: a power loss could still bring the file back or lose the notes.
TEST_F(TiltTest, AFailedSyncIsAFailedRun) {
  StoreBoth(true);
  const std::string archive = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  // The codes follow the order of steps in TiltFile. The list is closed before the mark, so its
  // failures give 3 with the file still in; the archive is closed after the mark, so its failure
  // gives 2 with the file already out.
  struct Case {
    const char* what;
    std::function<void()> arm;
    int code;
    bool gone;  // the file is out, as far as the page cache tells
  } cases[] = {
      {"the archive's", [&] { files_.FailClose(dos::Error::kIo, "B.BCK"); }, 2, true},
      {"the list's", [&] { files_.FailClose(dos::Error::kIo, "B.LST"); }, 3, false},
      {"the list's directory", [&] { files_.FailDirectorySync("B.LST"); }, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("B.BCK", archive);
    Put("B.LST", list);
    c.arm();
    EXPECT_EQ(RunTilt("QMX:\\A.H"), c.code);
    files_.ClearFaults();
    if (c.code == 2) {
      EXPECT_EQ(LastFatalText(), operation_texts::TiltNotDurable());
    }
    EXPECT_EQ(!Reconstructed().contains("QMX:\\A.H"), c.gone);
  }
}

// A damaged or hostile archive's names must not turn the rebuilt list into something a
// restore obeys: a name with a line break or a section's "[" would open an [ACTION]
// section whose RESET line resets the control.
TEST_F(TiltTest, AReconstructLeavesOutNamesThatCannotStandInAList) {
  Put("C.TXT", "charlie\n");
  AddFiles(
      "D:A.TXT QMX:\\A.H\r\nD:B.TXT QMX:\\XACTION.H\r\nD:C.TXT QMX:\\BBBBBBBB.H\r\n"
      "D:C.TXT QMX:\\COMMENT.H\r\n");
  std::string archive = HostFile("B.BCK");
  // Same lengths, so the directory's layout stays whole.
  const std::pair<std::string, std::string> patches[] = {
      {"QMX:\\XACTION.H", "[ACTION]\nRESET"},
      {"QMX:\\BBBBBBBB.H", "QMX:\\B\r\n[ACTION"},
      {"QMX:\\COMMENT.H", " ;MX:\\COMMEN.H"},
  };
  for (const auto& [from, to] : patches) {
    // The first pair is 14 characters on both sides, the second 15, the third 14.
    ASSERT_EQ(from.size(), to.size());
    // The last occurrence is taken because the directory is written behind the files' data.
    const size_t at = archive.rfind(from);
    ASSERT_NE(at, std::string::npos) << from;
    archive.replace(at, from.size(), to);
  }
  Put("B.BCK", archive);

  Program().runMode = RunMode::kReconstruct;
  ASSERT_EQ(RunOffline([](BackupArchive& archive) { ReconstructList(archive); }), std::nullopt)
      << LastFatalText();
  std::string list;
  for (const std::string& piece : Protocol().Pieces()) list += Crlf(piece);
  Put("R.LST", list);
  // Drops any list read before, so that the lines taken below come from R.LST.
  DiscardReadList();
  ASSERT_EQ(LoadListFile("D:\\R.LST"), ListLoad::kLoaded);
  std::vector<std::string> entries;
  std::string line;
  for (bool last = false; !last;) {
    // The call that returns true has still delivered a line, so the loop checks it before ending.
    last = TakeListLine(line);
    EXPECT_FALSE(line.starts_with("[ACTION]")) << list;
    if (line.find("\t\t") != std::string::npos) entries.emplace_back(ListEntryPath(line));
  }
  EXPECT_EQ(entries, std::vector<std::string>{"QMX:\\A.H"}) << list;
  size_t leftOut = 0;
  // Stepping on by one after each hit keeps the search from finding the same note forever.
  for (size_t at = 0; (at = list.find(list_file::kCommentNameLeftOut, at)) != std::string::npos;
       ++at) {
    ++leftOut;
  }
  EXPECT_EQ(leftOut, 3u) << list;
}

}  // namespace
}  // namespace zz
