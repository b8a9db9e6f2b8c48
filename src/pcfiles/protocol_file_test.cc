/*
 * Drives the protocol writer through its run modes and compares the bytes of the resulting file,
 * the prompts shown and the exit code. A test fills the global ProtocolList piece by piece and
 * then calls Write, which empties that list, so pieces have to be appended anew before a further
 * Write. Free space, keys and injected faults must be in place before the call they are meant for,
 * or be changed from the medium source while it runs.
 */
#include "pcfiles/protocol_file.h"

#include <optional>

#include "charset/cp437.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/testing/list_file_fixture.h"
#include "pcfiles/run_date.h"

namespace zz {
namespace {

class ProtocolFileTest : public ListFileTest {
 protected:
  // Empty when the writer came back normally, otherwise the exit code it ended the program with.
  std::optional<int> Write(RunMode runMode, std::string_view baseName = "D:\\B00.BCK") {
    return WriteProtocol(archiveOperator_, runMode, baseName);
  }
};

TEST_F(ProtocolFileTest, WritesTheBackupListOfTheExampleByteForByte) {
  dos::LocalTime start;
  start.year = 2000;
  start.month = 6;
  start.day = 12;
  start.weekday = 1;
  start.hour = 14;
  start.minute = 3;
  start.second = 22;
  // RunDateText takes its text from this clock, so the date line can be compared literally.
  files_.SetNow(start);
  AppendProtocolLine(list_file::kListFileHeader);
  AppendProtocolLine("\n" + std::string(list_file::kDate));
  // The date text ends in a line break of its own; together with the "\n" that opens the next
  // piece it makes the empty line above [PATH].
  AppendProtocolLine("\n" + RunDateText());
  AppendPieces({"\n[PATH]", "\nQMX:", "\n[DIRECTORIES]", "\nQMX:", "\nQMX:\\PROG", "\n[SIZE]"});
  AppendProtocolLine("\n" + list_file::ByteCountLine(737));
  AppendProtocolLine("\n[TARGETSIZE]");
  // The shift rounds down: 1400 >> 10 is 1, hence "1 kByte" in the file.
  AppendProtocolLine("\n" + list_file::KiloByteEstimateLine(1400));
  AppendProtocolLine("\n[BACKUPLIST]");
  AppendProtocolLine("\n" + list_file::ListEntryLine("QMX:\\A.H", 412));
  AppendProtocolLine("\n; Datei : QMX:\\B.H");
  AppendProtocolLine(Cp437("\n; Fehler: Datei kann nicht geöffnet werden"));
  AppendProtocolLine("\n" + list_file::ListEntryLine("QMX:\\PROG\\C.H", 230));
  AppendProtocolLine("\n[TRANSFER STATISTICS]");
  AppendProtocolLine("\n" + list_file::OverrunLine(0));
  AppendProtocolLine("\n" + list_file::BlockRetryLine(0));

  EXPECT_EQ(Write(RunMode::kBackup), std::nullopt);
  // Text mode turns each "\n" into CR LF, and the last piece has no line break, so the writer adds
  // the final one. The literal is split after \x94, the CP437 ö, because the following f's are hex
  // digits and would be taken into the escape.
  EXPECT_EQ(HostFile("B00.LST"),
            "QMX BACKUP List File - Version 1.0\r\n"
            "[DATE]\r\n"
            "Mon Jun 12 14:03:22 2000\r\n"
            "\r\n"
            "[PATH]\r\n"
            "QMX:\r\n"
            "[DIRECTORIES]\r\n"
            "QMX:\r\n"
            "QMX:\\PROG\r\n"
            "[SIZE]\r\n"
            "737 Byte\r\n"
            "[TARGETSIZE]\r\n"
            "1 kByte (approx.)\r\n"
            "[BACKUPLIST]\r\n"
            "QMX:\\A.H\t\t412\r\n"
            "; Datei : QMX:\\B.H\r\n"
            "; Fehler: Datei kann nicht ge\x94" "ffnet werden\r\n"
            "QMX:\\PROG\\C.H\t\t230\r\n"
            "[TRANSFER STATISTICS]\r\n"
            "Overrun: 0\r\n"
            "Block retry: 0\r\n");
  EXPECT_TRUE(Protocol().Pieces().empty());
}

TEST_F(ProtocolFileTest, ChoosesTheFileByRunMode) {
  struct Case {
    RunMode runMode;
    const char* errorLogName;
    const char* expected;
  };
  // A scan ignores the error log name, as only the runs that write an error log look at it. ".ERR"
  // is just a default: "D:\RUN" gets it, while "D:\RUN.TXT" keeps its own extension.
  const Case cases[] = {
      {RunMode::kBackup, "", "D:\\B00.LST"},      {RunMode::kScan, "D:\\X", "D:\\B00.LST"},
      {RunMode::kReconstruct, "", "D:\\B00.LST"}, {RunMode::kRestore, "", "D:\\B00.ERR"},
      {RunMode::kAdd, "D:\\RUN", "D:\\RUN.ERR"},  {RunMode::kExtract, "D:\\RUN.TXT", "D:\\RUN.TXT"},
  };
  for (const Case& c : cases) {
    Program().errorLogName = c.errorLogName;
    EXPECT_EQ(ProtocolFileName("D:\\B00.BCK", c.runMode), c.expected) << static_cast<int>(c.runMode);
  }
}

// Each run's pieces begin with a line break and the file ends in one, so an empty
// line parts the runs, which readers skip.
TEST_F(ProtocolFileTest, AppendsToAnErrorLogBelowOneHeader) {
  for (const char* file : {"\nQMX:\\A.H", "\nQMX:\\B.H"}) {
    // The second round finds the file non-empty, so the writer starts at the second piece and the
    // header appears once.
    AppendPieces({list_file::kRestoreHeader, file, "\n[TRANSFER STATISTICS]"});
    EXPECT_EQ(Write(RunMode::kRestore), std::nullopt);
  }
  EXPECT_EQ(HostFile("B00.ERR"),
            "QMX BACKUP Restore Protocol - Version 1.0\r\n"
            "QMX:\\A.H\r\n"
            "[TRANSFER STATISTICS]\r\n"
            "\r\n"
            "QMX:\\B.H\r\n"
            "[TRANSFER STATISTICS]\r\n");
}

TEST_F(ProtocolFileTest, EndsWithExactlyOneLineBreak) {
  struct Case {
    std::vector<std::string> pieces;
    const char* existing;  // the .ERR before the run, or null
    const char* expected;
  };
  // The writer adds a line break when the last non-empty piece lacks one or when it wrote no piece
  // at all. So the empty piece after "\ndate\n" changes nothing, no pieces give a lone line break,
  // and a header held back from an existing file still adds one.
  const Case cases[] = {
      {{"HEAD", "\nlast"}, nullptr, "HEAD\r\nlast\r\n"},
      {{"HEAD", "\nlast\n"}, nullptr, "HEAD\r\nlast\r\n"},
      {{"HEAD"}, nullptr, "HEAD\r\n"},
      {{"HEAD", "\ndate\n", ""}, nullptr, "HEAD\r\ndate\r\n"},
      {{}, nullptr, "\r\n"},
      {{"HEAD"}, "old\r\n", "old\r\n\r\n"},  // only the header, which is not repeated
  };
  for (const Case& c : cases) {
    if (c.existing != nullptr) {
      ASSERT_TRUE(dos::WriteHostFile(tmp_.File("B00.ERR"), c.existing));
    } else {
      // The previous case leaves its log behind, and appending to that would change the result.
      files_.Remove("D:\\B00.ERR");
    }
    for (const std::string& piece : c.pieces) AppendProtocolLine(piece);
    EXPECT_EQ(Write(RunMode::kRestore), std::nullopt);
    EXPECT_EQ(HostFile("B00.ERR"), c.expected) << c.pieces.size() << " pieces";
  }
}

TEST_F(ProtocolFileTest, WritesPiecesUnchangedNeverAsFormats) {
  AppendPieces({list_file::kAddHeader, "\n[ADDLISTFILE]", "\nD:\\100%s%n%d.TXT"});
  EXPECT_EQ(Write(RunMode::kAdd), std::nullopt);
  EXPECT_EQ(HostFile("B00.ERR"),
            "QMX BACKUP Add Protocol - Version 1.0\r\n[ADDLISTFILE]\r\nD:\\100%s%n%d.TXT\r\n");
}

// The medium asked for is the archive's.
TEST_F(ProtocolFileTest, AsksForTheArchivesMediumWhileTheDriveIsTooFull) {
  AppendPieces({list_file::kListFileHeader, "\n[DATE]"});  // needs 34 + 1 + 7 + 1 bytes
  // One byte short of the 43 needed, so the writer has to ask.
  files_.SetFreeBytes(4, 42);
  // The source is called before the prompt is shown, so the missing byte is there when the writer
  // measures again: 43 < 43 is false and one prompt is enough.
  SetProtocolMediumSource([&] {
    files_.SetFreeBytes(4, 43);
    return 3u;
  });
  keys_.Add('W');
  EXPECT_EQ(Write(RunMode::kBackup), std::nullopt);
  ASSERT_EQ(archiveOperator_.Asked().size(), 1u);
  EXPECT_EQ(archiveOperator_.Asked()[0].first, 3u);
  EXPECT_EQ(HostFile("B00.LST"), "QMX BACKUP List File - Version 1.0\r\n[DATE]\r\n");
}

TEST_F(ProtocolFileTest, AbortAtTheMediumPromptEndsWithExitCode3) {
  struct Case {
    RunMode runMode;
    const char* message;
  };
  const Case cases[] = {
      {RunMode::kBackup, "\nFatal: Backup-Protokolldatei D:\\B00.LST kann nicht angelegt werden!\n"},
      {RunMode::kScan, "\nFatal: Protokolldatei D:\\B00.LST kann nicht angelegt werden!\n"},
      {RunMode::kRestore, "\nFatal: Protokolldatei D:\\B00.ERR kann nicht angelegt werden!\n"},
  };
  // With no free byte the room check fails for any protocol, so each case reaches the prompt and
  // uses up its one key.
  files_.SetFreeBytes(4, 0);
  for (const Case& c : cases) {
    AppendPieces({list_file::kListFileHeader, "\n[DATE]"});
    keys_.Add('a');
    EXPECT_EQ(Write(c.runMode), 3);
    // The list has to be emptied on the fatal path as well, or the next case would start with
    // these pieces.
    EXPECT_TRUE(Protocol().Pieces().empty());
    const std::string& output = screen_.LineOutput();
    EXPECT_EQ(output.substr(output.size() - std::string(c.message).size()), c.message);
  }
  // Room is checked before anything is opened, so an abort leaves no file behind.
  EXPECT_FALSE(files_.Exists("D:\\B00.LST"));
  EXPECT_FALSE(files_.Exists("D:\\B00.ERR"));
}

TEST_F(ProtocolFileTest, AnUnopenableFileEndsWithExitCode3) {
  // With no old list in place the writer opens D:\B00.LST.PART first, yet the message names the
  // final file.
  files_.FailOpen("B00.LST");
  AppendPieces({list_file::kListFileHeader, "\n[DATE]"});
  EXPECT_EQ(Write(RunMode::kBackup), 3);
  EXPECT_NE(screen_.LineOutput().find(
                "Fatal: Backup-Protokolldatei D:\\B00.LST kann nicht angelegt werden!\n"),
            std::string::npos);
  EXPECT_TRUE(Protocol().Pieces().empty());
  // A drive without medium has no room either; with no key left the prompt aborts.
  AppendPieces({list_file::kListFileHeader});
  EXPECT_EQ(Write(RunMode::kScan, "Q:\\B00.BCK"), 3);
}

TEST_F(ProtocolFileTest, AFailedWriteStopsTheFileThereAndEndsWithExitCode3) {
  AppendPieces({list_file::kListFileHeader, "\n[DATE]", "\n[PATH]", "\nQMX:"});
  files_.FailWrite(3, dos::Error::kDiskFull, dos::FaultInjectingFileSystem::Persistence::kPersistent);
  EXPECT_EQ(Write(RunMode::kRestore), 3);
  // The writes are header, [DATE], [PATH]: the third fails, the rest is dropped and the closing
  // line break is left out. An error log is written in place, so the first two pieces stay.
  EXPECT_EQ(HostFile("B00.ERR"), "QMX BACKUP List File - Version 1.0\r\n[DATE]");
  EXPECT_NE(screen_.LineOutput().find("Fatal: Protokolldatei D:\\B00.ERR kann nicht angelegt werden!\n"),
            std::string::npos);
  EXPECT_TRUE(Protocol().Pieces().empty());

  files_.ClearFaults();
  // The pieces themselves are written here; only closing reports the error, and that alone must
  // make the write count as failed.
  files_.FailClose(dos::Error::kIo);
  AppendPieces({list_file::kListFileHeader});
  EXPECT_EQ(Write(RunMode::kBackup), 3);  // data not on disk is no success
}

// A list whose name a power loss could take away is no success either.
TEST_F(ProtocolFileTest, TheFilesNameIsMadeDurable) {
  AppendPieces({list_file::kListFileHeader});
  EXPECT_EQ(Write(RunMode::kBackup), std::nullopt);
  ASSERT_FALSE(files_.DirectorySyncs().empty());
  // The last sync is the one after the rename; the earlier one was for the part file's name.
  EXPECT_TRUE(files_.DirectorySyncs().back().path.ends_with("B00.LST"))
      << files_.DirectorySyncs().back().path;

  // Whether the sync of the part file or the one after the rename fails, the run has to end with
  // 3.
  files_.FailDirectorySync(".LST");
  AppendPieces({list_file::kListFileHeader});
  EXPECT_EQ(Write(RunMode::kBackup), 3);
}

}  // namespace
}  // namespace zz
