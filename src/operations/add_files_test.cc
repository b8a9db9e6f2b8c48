#include "operations/add_files.h"

#include <set>
#include <vector>

#include "operations/list_in_step.h"
#include "operations/operation_texts.h"
#include "operations/testing/offline_run_fixture.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/archive_undo.h"
#include "platform/dos/testing/child_process.h"

namespace zz {
namespace {

using Persistence = dos::FaultInjectingFileSystem::Persistence;

// The contents of the PC files, and what an extract gives back (text mode: CR LF).
constexpr const char* kOldA = "old alpha\nline two\n";
constexpr const char* kB = "bravo\n";
constexpr const char* kNewA = "new alpha\n";
constexpr const char* kD = "delta\nmore delta\n";

class AddFilesTest : public OfflineRunTest {
 protected:
  // The paths of the entry lines of D:\B.LST.
  std::set<std::string> ListedNames() {
    std::set<std::string> names;
    const std::string list = HostFile("B.LST");
    for (size_t at = 0, tabs; (tabs = list.find("\t\t", at)) != std::string::npos; at = tabs + 2) {
      const size_t start = list.rfind('\n', tabs);
      names.insert(list.substr(start == std::string::npos ? 0 : start + 1,
                               tabs - (start == std::string::npos ? 0 : start + 1)));
    }
    return names;
  }
  AddFilesTest() {
    Put("A.TXT", kOldA);
    Put("B.TXT", kB);
    Put("C.TXT", kNewA);
    Put("D.TXT", kD);
    Put("FIRST.ADD", "D:A.TXT QMX:\\A.H\r\nD:B.TXT QMX:\\B.H\r\n");
    // Replaces A.H and adds D.H.
    Put("MORE.ADD", "D:C.TXT QMX:\\A.H\r\nD:D.TXT QMX:\\D.H\r\n");
  }

  // Starts afresh: no archive and no list yet; new archives are packed or plain.
  void UseArchive(bool packed) {
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    if (packed) {
      Program().options.compress = true;
    } else {
      Program().options.compress = false;
    }
  }
  std::optional<int> Add(std::string_view list) { return RunAdd(list); }

  // The bytes an extract writes for `name`; "<failed>" when it does not work.
  std::string Extracted(const std::string& name) {
    const std::string output = name.substr(name.rfind('\\') + 1);
    host_.Remove(output);
    if (RunExtract(name)) return "<failed>";
    return HostFile(output);
  }

  // The names the .LST lists as stored.
  std::set<std::string> Listed() {
    std::set<std::string> names;
    const std::string list = HostFile("B.LST");
    for (size_t at = 0; (at = list.find("\t\t", at)) != std::string::npos; at += 2) {
      const size_t start = list.rfind('\n', at);
      names.insert(list.substr(start + 1, at - start - 1));
    }
    return names;
  }

  // After a run that may have broken off anywhere: the archive reads as before the
  // run or with files of this run added, and the lists call nothing stored that the
  // archive does not hold.
  void ExpectNothingLost(const std::string& trace) {
    SCOPED_TRACE(trace);
    files_.ClearFaults();
    const std::set<std::string> live = Reconstructed();
    EXPECT_TRUE(live.contains("QMX:\\A.H") && live.contains("QMX:\\B.H"));
    EXPECT_EQ(live.size(), live.contains("QMX:\\D.H") ? 3u : 2u);
    const std::string a = Extracted("QMX:\\A.H");
    EXPECT_TRUE(a == Crlf(kOldA) || a == Crlf(kNewA)) << a;
    EXPECT_EQ(Extracted("QMX:\\B.H"), Crlf(kB));
    const std::set<std::string> listed = Listed();
    for (const std::string& name : listed) EXPECT_TRUE(live.contains(name)) << name;
    if (listed.contains("QMX:\\D.H")) {
      EXPECT_EQ(Extracted("QMX:\\D.H"), Crlf(kD));
    }
  }
};

// Every write of an add to an existing archive, failed in each way in turn.
TEST_F(AddFilesTest, AFaultAtAnyWriteLosesNoEarlierFile) {
  struct Fault {
    const char* what;
    std::function<void(dos::FaultInjectingFileSystem&, int)> arm;
  } faults[] = {
      {"fails once",
       [](auto& files, int n) { files.FailWrite(n, dos::Error::kIo, Persistence::kOnce); }},
      {"disk full from here on",
       [](auto& files, int n) {
         files.FailWrite(n, dos::Error::kDiskFull, Persistence::kPersistent);
       }},
      {"short write",
       [](auto& files, int n) { files.FailWrite(n, dos::Error::kDiskFull, Persistence::kOnce, 3); }},
  };
  for (bool packed : {false, true}) {
    UseArchive(packed);
    ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
    const std::string archive = HostFile("B.BCK");
    const std::string list = HostFile("B.LST");
    for (const Fault& fault : faults) {
      for (int n = 1;; ++n) {
        Put("B.BCK", archive);
        Put("B.LST", list);
        const size_t shown = screen_.LineOutput().size();
        const int before = files_.FaultsInjected();
        fault.arm(files_, n);
        const std::optional<int> code = Add("D:\\MORE.ADD");
        const bool fired = files_.FaultsInjected() > before;
        const std::string trace = std::string(packed ? "packed, " : "plain, ") + fault.what +
                                  " at write " + std::to_string(n);
        // Whatever was tried and not stored is named on the screen, and counted.
        const std::string protocol = ProtocolText();
        const std::string screen = Utf8FromCp437(screen_.LineOutput().substr(shown));
        for (const char* pc : {"D:C.TXT", "D:D.TXT"}) {
          if (protocol.find(std::string("\n") + pc + " QMX:") != std::string::npos) continue;
          const std::string failed = std::string("Fehler beim Einfügen von ") + pc;
          if (protocol.find(failed) == std::string::npos) {
            // Never tried (the run ended before), or the list could not take its line.
            EXPECT_TRUE(code == 2 || code == 3) << trace << ": " << pc;
            continue;
          }
          EXPECT_NE(screen.find(failed), std::string::npos) << trace << "\n" << screen;
          EXPECT_GT(Program().errorCount, 0) << trace;
        }
        ExpectNothingLost(trace);
        if (!fired) {
          EXPECT_EQ(code, std::nullopt) << trace;
          break;
        }
      }
    }
  }
}

// A kill at any write: the process ends on the spot, and what it left must read.
TEST_F(AddFilesTest, AStopAtAnyWriteLosesNoEarlierFile) {
  for (bool packed : {false, true}) {
    UseArchive(packed);
    ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
    const std::string archive = HostFile("B.BCK");
    const std::string list = HostFile("B.LST");
    for (int n = 1;; ++n) {
      Put("B.BCK", archive);
      Put("B.LST", list);
      const int code = dos::RunInChildProcess([&] {
        files_.StopAtWrite(n);
        Add("D:\\MORE.ADD");
      });
      const std::string trace =
          std::string(packed ? "packed" : "plain") + ", stopped at write " + std::to_string(n);
      ExpectNothingLost(trace);
      // The next run that opens the pair finds a list that names what the archive holds.
      KeepListInStep(TheConsoleOperator());
      EXPECT_EQ(ListedNames(), Reconstructed()) << trace << "\n" << HostFile("B.LST");
      if (code != dos::FaultInjectingFileSystem::kStoppedExitCode) {
        EXPECT_EQ(code, 0) << trace;
        EXPECT_EQ(Reconstructed().size(), 3u) << trace;
        break;
      }
    }
  }
}

// The lists a run leaves, for runs that went through.
TEST_F(AddFilesTest, ListHeadsAndFailuresThatAreNotSuccess) {
  const std::string wholeHead = "QMX BACKUP List File - Version 1.0\r\n[DATE]\r\n";
  struct Case {
    const char* what;
    bool archiveBefore;     // the archive exists before the run
    const char* listBefore; // the .LST before the run; null: none
    const char* addList;
    bool listStartsWithHead;
    const char* listHolds;  // a line the .LST must hold afterwards
    bool clean;             // no error counted
  } cases[] = {
      {"new archive beside an old list", false, "QMX BACKUP List File - Version 1.0\r\nOLD\t\t1\r\n",
       "D:D.TXT QMX:\\D.H\r\n", true, "QMX:\\D.H\t\t17", true},
      {"existing archive without its list", true, nullptr, "D:D.TXT QMX:\\D.H\r\n", true,
       "[BACKUPLIST]", true},
      {"existing archive and list", true, "", "D:D.TXT QMX:\\D.H\r\n", false,
       "; Following files added to existing backup:", true},
      // A pattern only in the extension names no file that can be opened.
      {"a file that cannot be added", true, "", "D:D.T?T QMX:\\D.H\r\n", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    UseArchive(false);
    if (c.archiveBefore) {
      ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
    }
    host_.Remove("B.LST");
    const std::string before = c.listBefore ? c.listBefore : "";
    if (c.listBefore) Put("B.LST", before);
    Put("THIS.ADD", c.addList);
    EXPECT_EQ(Add("D:\\THIS.ADD"), std::nullopt);
    const std::string list = HostFile("B.LST");
    EXPECT_EQ(list.starts_with(wholeHead), c.listStartsWithHead) << list;
    if (c.listStartsWithHead) {
      EXPECT_EQ(list.find("OLD"), std::string::npos) << list;
    } else {
      EXPECT_TRUE(list.starts_with(before)) << list;
    }
    EXPECT_NE(list.find(c.listHolds), std::string::npos) << list;
    EXPECT_EQ(Program().errorCount == 0, c.clean);
  }
}

// A list whose last data or sync fail at its close: the run fails with exit code 3 and
// says so, the .ERR still tells what was stored, and the stored files stay stored.
TEST_F(AddFilesTest, AListThatCannotBeFinishedFailsTheRun) {
  Program().runMode = RunMode::kAdd;
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing archive" : "new archive");
    for (const char* name : {"B.BCK", "B.LST", "B.ERR"}) host_.Remove(name);
    UseArchive(true);
    if (existing) {
      ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
    }
    files_.FailClose(dos::Error::kDiskFull, ".LST");
    EXPECT_EQ(Add("D:\\MORE.ADD"), 3);
    files_.ClearFaults();
    EXPECT_EQ(Program().errorCount, 1);
    const std::string protocol = Utf8FromCp437(HostFile("B.ERR"));
    EXPECT_NE(protocol.find(".LST Protokolldatei konnte nicht geschrieben werden"),
              std::string::npos)
        << protocol;
    EXPECT_NE(protocol.find("D:C.TXT QMX:\\A.H"), std::string::npos) << protocol;
    EXPECT_EQ(Extracted("QMX:\\D.H"), Crlf(kD));
  }
}

// An entry keeps 79 characters of a name, and a control path separates its parts with
// backslashes only: a target beyond either is refused with its line, the others stored.
TEST_F(AddFilesTest, NamesTheArchiveOrTheControlCannotHoldAreRefused) {
  UseArchive(false);
  const std::string literal79 = "QMX:\\" + std::string(74, 'L');
  const std::string literal80 = literal79 + "X";
  // A pattern target: "LONGFILE." takes 9 of the characters.
  const std::string directory79 = "QMX:\\" + std::string(64, 'P') + "\\";
  const std::string directory80 = "QMX:\\" + std::string(65, 'P') + "\\";
  Put("LONGFILE.TXT", "x\n");
  Put("LONG.ADD", "D:B.TXT " + literal79 + "\r\nD:B.TXT " + literal80 + "\r\nD:LONG*.TXT " +
                      directory79 + "*\r\nD:LONG*.TXT " + directory80 +
                      "*\r\nD:B.TXT QMX:\\A/B.H\r\nD:B.TXT QMX:\\B.H\r\n");
  EXPECT_EQ(Add("D:\\LONG.ADD"), std::nullopt);
  const std::string protocol = ProtocolText();
  for (const std::string& refused :
       {literal80 + " zu lang. Zeile: 2", directory80 + "LONGFILE. zu lang. Zeile: 4",
        std::string("QMX:\\A/B.H kein Pfad der Steuerung. Zeile: 5")}) {
    EXPECT_NE(protocol.find(refused), std::string::npos) << refused << "\n" << protocol;
  }
  const std::set<std::string> stored = {literal79, directory79 + "LONGFILE.", "QMX:\\B.H"};
  EXPECT_EQ(Reconstructed(), stored);
  EXPECT_EQ(Listed(), stored);
}

// Read while it grows, the archive would be copied into itself up to its size limit.
TEST_F(AddFilesTest, TheArchiveIsNotAddedIntoItself) {
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    UseArchive(packed);
    ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
    // Named as written, in another spelling and through a pattern.
    Put("SELF.ADD", "D:B.BCK QMX:\\SELF\r\nd:\\b.bck QMX:\\SELF2\r\nD:*.BCK QMX:\\W\\\r\n"
                    "D:D.TXT QMX:\\D.H\r\n");
    EXPECT_EQ(Add("D:\\SELF.ADD"), std::nullopt);
    const std::string protocol = ProtocolText();
    for (const char* pc : {"D:B.BCK QMX", "d:\\b.bck QMX", "D:B.BCK QMX:\\W"}) {
      EXPECT_EQ(protocol.find(pc), std::string::npos) << pc << "\n" << protocol;
    }
    EXPECT_NE(protocol.find("Fehler beim Einfügen von D:B.BCK"), std::string::npos) << protocol;
    EXPECT_NE(protocol.find("Fehler beim Einfügen von d:\\b.bck"), std::string::npos) << protocol;
    EXPECT_EQ(Reconstructed(), (std::set<std::string>{"QMX:\\A.H", "QMX:\\B.H", "QMX:\\D.H"}));
    EXPECT_EQ(Extracted("QMX:\\D.H"), Crlf(kD));
  }
}

TEST_F(AddFilesTest, ANewArchiveThatDoesNotFitLeavesNothing) {
  Program().backupFileName = "E:\\N.BCK";
  Put("small/N.LST", "");
  host_.Remove("E:\\N.LST");
  EXPECT_EQ(Add("D:\\FIRST.ADD"), 2);
  EXPECT_EQ(Utf8FromCp437(LastFatalText()),
            "Backupdatei kann nicht angelegt werden: Datenträger voll");
  EXPECT_FALSE(host_.Exists("E:\\N.BCK"));
  EXPECT_FALSE(host_.Exists("E:\\N.LST"));
}

// Runs that stop before they add anything leave the archive and its list as they were.
TEST_F(AddFilesTest, ARunThatCannotStartChangesNothing) {
  UseArchive(true);
  ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
  const std::string archive = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* addList;
    std::string text;  // the fatal message; empty: reported before the stop
  } cases[] = {
      {"no add list", [] {}, "D:\\NONE.ADD", ""},
      {"not an archive",
       [&] { Put("B.BCK", "QMX BACKUP List File - Version 1.0\r\n[DATE]\r\n"); },
       "D:\\MORE.ADD", operation_texts::ArchiveDamaged()},
      {"a list that cannot be opened", [&] { files_.FailOpen("B.LST"); }, "D:\\MORE.ADD",
       operation_texts::ListCannotBeOpened()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("B.BCK", archive);
    Put("B.LST", list);
    c.prepare();
    const std::string before = HostFile("B.BCK");
    EXPECT_EQ(Add(c.addList), 2);
    files_.ClearFaults();
    EXPECT_EQ(LastFatalText(), c.text);
    EXPECT_EQ(HostFile("B.BCK"), before);
    EXPECT_EQ(HostFile("B.LST"), list);
  }
  EXPECT_NE(ScreenText().find("Addlist file D:\\NONE.ADD not found"), std::string::npos);
}

// Another run that has the archive open, in the middle of an update whose undo record
// stands beside it: a run started now must neither write nor take that live record for
// one left by a run that died. Readers share the archive.
TEST_F(AddFilesTest, AnArchiveAnotherRunHoldsIsLeftAsItIs) {
  UseArchive(true);
  ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
  {
    std::unique_ptr<dos::Stream> stream = host_.Open("D:\\B.BCK", "r+b");
    ASSERT_TRUE(stream);
    ASSERT_TRUE(archive::SaveUndoRecord("D:\\B.BCK", *stream, archive::kHeaderSize,
                                        archive::kHeaderSize));
  }
  const std::string archive = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  const std::string inUse = "D:\\B.BCK wird von einem anderen Lauf des Programms benutzt";
  {
    std::unique_ptr<dos::FileLock> otherRun;
    ASSERT_EQ(host_.LockFile("D:\\B.BCK", dos::LockKind::kExclusive, false, otherRun),
              dos::LockResult::kLocked);
    ASSERT_TRUE(otherRun);
    // Only the refusal is shown: nothing says the archive is damaged or unreadable.
    EXPECT_EQ(Add("D:\\MORE.ADD"), 2);
    EXPECT_EQ(LastFatalText(), "");
    EXPECT_EQ(RunExtract("QMX:\\B.H"), 2);
    EXPECT_EQ(LastFatalText(), "");
    EXPECT_NE(ScreenText().find(inUse), std::string::npos) << ScreenText();
    EXPECT_EQ(HostFile("B.BCK"), archive);
    EXPECT_EQ(HostFile("B.LST"), list);
    EXPECT_TRUE(host_.Exists(archive::UndoRecordName("D:\\B.BCK")));
  }
  // Once no run holds it, the record is one a dead run left: the next open plays it
  // back, cutting the archive to the length the record gives.
  RunExtract("QMX:\\B.H");
  EXPECT_FALSE(host_.Exists(archive::UndoRecordName("D:\\B.BCK")));
  EXPECT_EQ(HostFile("B.BCK").size(), archive::kHeaderSize);
}

// Another run that only reads the archive keeps writers out, but not other readers.
TEST_F(AddFilesTest, AnArchiveAnotherRunReadsIsSharedWithReadersOnly) {
  UseArchive(true);
  ASSERT_EQ(Add("D:\\FIRST.ADD"), std::nullopt);
  const std::string archive = HostFile("B.BCK");
  std::unique_ptr<dos::FileLock> otherReader;
  ASSERT_EQ(host_.LockFile("D:\\B.BCK", dos::LockKind::kShared, false, otherReader),
            dos::LockResult::kLocked);
  ASSERT_TRUE(otherReader);
  EXPECT_EQ(Add("D:\\MORE.ADD"), 2);
  EXPECT_EQ(HostFile("B.BCK"), archive);
  EXPECT_EQ(Extracted("QMX:\\B.H"), Crlf(kB));
}

// The archive's lock takes hold before its open and may create a new archive's file: an
// open that then fails must leave no empty file behind, which a later add would take
// for a damaged archive.
TEST_F(AddFilesTest, ANewArchiveWhoseOpenFailsLeavesNoFile) {
  UseArchive(true);
  files_.FailOpen("B.BCK");
  EXPECT_EQ(Add("D:\\FIRST.ADD"), 2);
  files_.ClearFaults();
  EXPECT_FALSE(host_.Exists("B.BCK"));
  EXPECT_EQ(Add("D:\\FIRST.ADD"), std::nullopt) << LastFatalText();
}

TEST_F(AddFilesTest, EscapeKeepsWhatWasAddedAndEndsAsAborted) {
  UseArchive(true);
  keys_.Add(terminal::kEscapeKey);
  EXPECT_EQ(Add("D:\\FIRST.ADD"), 2);
  EXPECT_EQ(fatalCode_, kResultAborted);
  EXPECT_EQ(Reconstructed(), (std::set<std::string>{"QMX:\\A.H"})) << "the first file is stored";
  EXPECT_EQ(Listed(), (std::set<std::string>{"QMX:\\A.H"}));
  EXPECT_EQ(Extracted("QMX:\\A.H"), Crlf(kOldA));
}

// A stopped run whose list then cannot be finished ends as the list failure, 3.
TEST_F(AddFilesTest, EscapeWithAListThatCannotBeFinishedEndsWithExitCode3) {
  UseArchive(true);
  keys_.Add(terminal::kEscapeKey);
  files_.FailClose(dos::Error::kDiskFull, ".LST");
  EXPECT_EQ(Add("D:\\FIRST.ADD"), 3);
  files_.ClearFaults();
  EXPECT_EQ(Reconstructed(), (std::set<std::string>{"QMX:\\A.H"})) << "the first file is stored";
}

}  // namespace
}  // namespace zz
