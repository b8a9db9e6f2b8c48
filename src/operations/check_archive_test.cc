/*
 * Runs CheckArchive offline against archives and lists built by the real add run, then damaged or
 * edited byte by byte. The tests cover sound input, damage to single entries, cut or foreign
 * files, lists that disagree, and archives changed by tilting and replacing. The outcome is judged
 * by the exit code, the error count and the protocol text. Loops over cases put the good files
 * back before each edit, so that no case inherits damage from the one before.
 */
#include "operations/check_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/testing/hc01_reference.h"
#include "pcfiles/list_file_texts.h"
#include "operations/testing/offline_run_fixture.h"

namespace zz {
namespace {

class CheckArchiveTest : public OfflineRunTest {
 protected:
  // Adds the two files A.H and B.H (in this order: A's data begin at 33) and gives
  // their texts.
  void AddTwoFiles(bool packed) {
    // The option is only cleared here, never set again, so a test that wants both kinds must add
    // the packed files first.
    if (!packed) Program().options.compress = false;
    const std::vector<uint8_t> a = hc01::testing::TextBytes(40000);
    textA_.assign(a.begin(), a.end());
    // 12 bytes as stored; with a CR before each of the two LFs the list gives 14.
    textB_ = "G01 X10\nM30\n";
    Put("A.TXT", textA_);
    Put("B.TXT", Crlf(textB_));  // listed with its CRs, stored without
    AddFiles("D:A.TXT QMX:\\A.H\r\nD:B.TXT QMX:\\B.H\r\n");
  }
  struct Outcome {
    // Empty when the run returned normally, otherwise the code it exited with.
    std::optional<int> exit;
    uint16_t errors = 0;
    std::string protocol;
  };
  Outcome Check() {
    Program().runMode = RunMode::kCheck;
    // The counters are program state and would add up over several checks in one test.
    Program().errorCount = 0;
    Program().warningCount = 0;
    Outcome outcome;
    outcome.exit = RunOffline([] { CheckArchive(); });
    outcome.errors = Program().errorCount;
    outcome.protocol = ProtocolText();
    return outcome;
  }
  // The archive's bytes with `edit` applied, written back.
  void EditArchive(const std::function<void(std::string&)>& edit) {
    std::string bytes = HostFile("B.BCK");
    edit(bytes);
    Put("B.BCK", bytes);
  }
  static uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Little-endian, read from the highest byte down: 21 00 00 00 (hex) gives 33. The cast keeps
    // bytes from 80 hex up from being sign-extended.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  }
  // The inverse of U32: 40 is written as 28 00 00 00 (hex).
  static void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
  std::string textA_, textB_;
};

TEST_F(CheckArchiveTest, AGoodArchiveAndItsListPassPlainAndPacked) {
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    // Both files must go, or the second pass would add to the archive of the first.
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    AddTwoFiles(packed);
    const std::string archive = HostFile("B.BCK");
    const std::string list = HostFile("B.LST");
    const Outcome outcome = Check();
    EXPECT_EQ(outcome.exit, std::nullopt) << LastFatalText();
    EXPECT_EQ(outcome.errors, 0) << outcome.protocol;
    EXPECT_NE(outcome.protocol.find("Geprüfte Dateien: 2\nFehlerhafte Dateien: 0\n"
                                    "Abweichungen der .LST-Datei: 0"),
              std::string::npos)
        << outcome.protocol;
    EXPECT_EQ(HostFile("B.BCK"), archive) << "the check writes nothing into the archive";
    EXPECT_EQ(HostFile("B.LST"), list);
  }
}

TEST_F(CheckArchiveTest, EachDamageIsReportedForItsFileAndTheRunGoesOn) {
  AddTwoFiles(true);
  const std::string good = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  // The header's four bytes at 29 hold the directory's offset, and the data follow at 33. In a
  // directory record the data offset stands at 0, the size at 4 and the continued flag at 8.
  // Setting A's size to the directory's own offset therefore makes its data end 33 bytes past the
  // directory's start.
  const uint32_t directory = U32(good, 29);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string expected;  // in the protocol
    const char* file;      // the file it names
  } cases[] = {
      {"a flipped byte in A's packed stream",
       [](std::string& b) { b[33 + 6] = static_cast<char>(b[33 + 6] ^ 0xFF); },
       "Gepackte Daten im Backup beschädigt", "QMX:\\A.H"},
      {"A's size reaches past the data",
       [&](std::string& b) { PutU32(b, directory + 4, directory); },
       "Daten außerhalb des Datenbereichs", "QMX:\\A.H"},
      {"B's data start inside A's",
       [&](std::string& b) {
         // A record takes 11 bytes plus its name; QMX:\A.H has 8 characters, so B's record begins
         // 19 bytes into the directory.
         const uint32_t recordB = directory + 11 + 8;  // behind A's record
         // 40 lies 7 bytes into A's data, which begin at 33.
         PutU32(b, recordB, 40);
       },
       "Daten überschneiden sich mit QMX:\\A.H", "QMX:\\B.H"},
      {"a continued flag that is no flag",
       [&](std::string& b) { b[directory + 8] = 7; },
       "ungültige Fortsetzungskennung 7", "QMX:\\A.H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("B.BCK", good);
    Put("B.LST", list);
    EditArchive(c.damage);
    const Outcome outcome = Check();
    EXPECT_EQ(outcome.exit, std::nullopt) << LastFatalText();
    // One damage may lead to more than one report, so only a minimum is asked for.
    EXPECT_GE(outcome.errors, 1);
    EXPECT_NE(outcome.protocol.find(c.expected), std::string::npos) << outcome.protocol;
    EXPECT_NE(outcome.protocol.find(std::string("; Datei : ") + c.file), std::string::npos)
        << outcome.protocol;
    for (const char* other : {"QMX:\\A.H", "QMX:\\B.H"}) {
      // The overlap report for B mentions A.H in its text as well, but not behind "; Datei : ",
      // which is what is searched for.
      if (std::string_view(other) == c.file) continue;
      EXPECT_EQ(outcome.protocol.find(std::string("; Datei : ") + other), std::string::npos)
          << "only the damaged file is named\n" << outcome.protocol;
    }
    EXPECT_NE(outcome.protocol.find("[SUMMARY]"), std::string::npos);
  }
}

TEST_F(CheckArchiveTest, ACutOrUnfinishedArchiveIsReportedAndNoArchiveEndsTheRun) {
  AddTwoFiles(true);
  const std::string good = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  // Cases without an exit code still have a readable magic and end with a report; those with 2
  // stop the run. A file cut to 133 bytes keeps its old directory offset, which now points outside
  // it. The foreign file is as long as a whole header, so only its wording gives it away.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<int> exit;
    const char* expected;
  } cases[] = {
      {"cut inside A's data", good.substr(0, 33 + 100), std::nullopt,
       "außerhalb der Backupdatei"},
      {"cut inside the directory", good.substr(0, good.size() - 3), std::nullopt,
       "Verzeichnis der Backupdatei abgeschnitten"},
      {"never finished", good.substr(0, 29) + "0000" + good.substr(33, 100), std::nullopt,
       "Backupdatei nicht abgeschlossen"},
      {"cut inside the header", good.substr(0, 31), std::nullopt,
       "Dateikopf abgeschnitten"},
      {"no archive", "QMX BACKUP Fyle - Version 1.0....", 2, "Backupdatei fehlerhaft!"},
      {"empty", "", 2, "Backupdatei fehlerhaft!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("B.BCK", c.bytes);
    Put("B.LST", list);
    const Outcome outcome = Check();
    EXPECT_EQ(outcome.exit, c.exit) << LastFatalText();
    if (c.exit) {  // the fatal stop reports its text
      // The fatal text is held in CP437, whereas the expected one is UTF-8.
      EXPECT_EQ(Utf8FromCp437(LastFatalText()), std::string(c.expected) + "\n");
    } else {
      EXPECT_GE(outcome.errors, 1);
      EXPECT_NE(outcome.protocol.find(c.expected), std::string::npos) << outcome.protocol;
    }
  }
  host_.Remove("B.BCK");
  EXPECT_EQ(Check().exit, 2) << "an archive that is not there cannot be read at all";
}

TEST_F(CheckArchiveTest, AListThatDisagreesWithTheArchiveIsReportedLineByLine) {
  AddTwoFiles(false);
  const std::string list = HostFile("B.LST");
  // Each case replaces `from` by `to` in the list and leaves the archive alone. Listed 14 against
  // stored 12 is agreement, as the two CRs explain it; 13 is not.
  struct Case {
    const char* what;
    std::string from, to;
    const char* expected;
  } cases[] = {
      {"a size", "QMX:\\B.H\t\t14", "QMX:\\B.H\t\t13",
       "; Datei : QMX:\\B.H\n; Fehler: Größe laut .LST-Datei 13 Byte, im Archiv 12 Byte"},
      {"a file the archive lacks", "QMX:\\B.H\t\t14", "QMX:\\B.H\t\t14\r\nQMX:\\C.H\t\t5",
       "; Datei : QMX:\\C.H\n; Fehler: Datei in der .LST-Datei, fehlt im Archiv"},
      {"a file the list lacks", "QMX:\\B.H\t\t14", "",
       "; Datei : QMX:\\B.H\n; Fehler: Datei im Archiv, fehlt in der .LST-Datei"},
      {"a medium", "[BACKUPLIST]", "[MEDIUM]\r\nDisk #2\r\n[BACKUPLIST]",
       "Medium laut .LST-Datei 2, im Archiv 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed = list;
    const size_t at = changed.find(c.from);
    // Guards the replace below, which would throw if the list's layout no longer contained the
    // text.
    ASSERT_NE(at, std::string::npos) << list;
    changed.replace(at, c.from.size(), c.to);
    Put("B.LST", changed);
    const Outcome outcome = Check();
    EXPECT_EQ(outcome.exit, std::nullopt) << LastFatalText();
    EXPECT_GE(outcome.errors, 1);
    EXPECT_NE(outcome.protocol.find(c.expected), std::string::npos) << outcome.protocol;
  }
  host_.Remove("B.LST");
  const Outcome outcome = Check();
  // Exactly one: without a list the comparison is skipped, so the archive's files are not each
  // reported as unlisted.
  EXPECT_EQ(outcome.errors, 1);
  EXPECT_NE(outcome.protocol.find("Backup-Protokolldatei nicht gefunden!"), std::string::npos);
}

TEST_F(CheckArchiveTest, ATiltedOrReplacedFileAndARebuiltListAreNoDisagreement) {
  AddTwoFiles(true);
  ASSERT_EQ(RunTilt("QMX:\\B.H"), std::nullopt) << LastFatalText();
  Put("A2.TXT", "new text\n");
  // The same control path as the first A.H, so this replaces that entry; with B tilted, one file
  // is left to check.
  AddFiles("D:A2.TXT QMX:\\A.H\r\n");
  Outcome outcome = Check();
  EXPECT_EQ(outcome.errors, 0) << outcome.protocol;
  EXPECT_NE(outcome.protocol.find("Geprüfte Dateien: 1\n"), std::string::npos) << outcome.protocol;
  // A rebuilt list gives the stored (packed) sizes.
  ASSERT_EQ(Reconstructed(), std::set<std::string>{"QMX:\\A.H"});
  std::string rebuilt(list_file::kListFileHeader);
  // The protocol's pieces behind the list header make up a complete list file; Crlf then gives it
  // the line ends of a DOS text.
  for (const std::string& piece : Protocol().Pieces()) rebuilt += piece;
  Put("B.LST", Crlf(rebuilt));
  outcome = Check();
  EXPECT_EQ(outcome.errors, 0) << outcome.protocol;
}

}  // namespace
}  // namespace zz
