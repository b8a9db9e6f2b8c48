/*
 * Runs the restore against a scripted control and a scripted operator, and checks what goes over
 * the line, to the protocol and to the screen. A test writes an archive and a list as host files
 * behind D:\, queues the operator's keys and the telegrams it expects together with their answers,
 * and only then calls Run(), which works through both queues. What is left in a queue afterwards
 * shows that a question or a telegram did not come. Settings and results pass through the global
 * Program() and Protocol(), so a test changes the fixture's settings before Run() and reads the
 * counters after it.
 */
#include "operations/restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "codec/testing/hc01_reference.h"
#include "common/testing/exit_code_of.h"
#include "console/console_operator.h"
#include "operations/operation_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/testing/archive_fixture.h"
#include "pcfiles/list_file.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Builds an error answer in the form that carries a number, marked by 0x01. The form marked by
// 0x02, used in one test below, carries the control's own text instead.
Bytes ControlError(uint8_t number) { return {'T', '_', 'E', 'R', 0x01, number}; }
const Bytes kOk = Telegram("T_OK");
// The length is given because the first data byte is zero: taken as a C string, the literal would
// be empty.
const Bytes kReset = Telegram("C_CC", std::string_view("\x00\x01", 2));
// Expected after a reset, before the next file: the restore has to log in again before it can go
// on.
const Bytes kLogin = TextTelegram("A_LG", "FILESYS");

// A restore of D:\B.LST from D:\B.BCK on a control with packed transfers and the
// automatic reset, at a fixed rate.
class RestoreTest : public ServicesTest {
 protected:
  // Sets the global program state directly, as no command line is read here. A test that needs
  // other values overwrites them before Run().
  RestoreTest() {
    ProgramState& program = Program();
    program.runMode = RunMode::kRestore;
    program.backupFileName = "D:\\B.BCK";
    program.listFileName = "D:\\B.LST";
    program.link.baudRate = 9600;
    program.controlFeatureFlags = 0x03;
  }

  // Puts the heading line in front and ends each line with CR LF, so the tests give only the
  // sections. The ASSERT leaves just this helper when it fails; the test itself would go on.
  void WriteList(const std::vector<std::string>& lines) {
    std::string text = "QMX BACKUP List File - Version 1.0\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.LST"), text));
  }

  // The restore's exit code, or none when it returned (with its result checked).
  std::optional<int> Run() {
    // The check inside the lambda is reached only when RunRestore returns. A run that ends through
    // FatalExit skips it and is judged by its exit code alone.
    return ExitCodeOf([this] { EXPECT_EQ(RunRestore(archive()), RunResult::kDone); });
  }

  // A text file that the control takes: directory, C_FL, one S_FL, T_FD.
  void ControlTakesText(std::string_view directory, std::string_view path, std::string_view data) {
    // C_DC comes before each file, even when the directory is the same as for the file before.
    // `data` is what goes over the line, where a text file's line end is a zero byte: "A\n" in the
    // archive is expected as "A\0".
    Exchange(TextTelegram("C_DC", directory), kOk)
        .Exchange(TextTelegram("C_FL", path), kOk)
        .Exchange(Telegram("S_FL", data), kOk)
        .Accept(Telegram("T_FD"));
  }

  // A restored file adds a line break and its path, with the break in front. Searching for
  // "\nQMX:\\A.H" therefore finds only a file listed as restored, while the bare path also matches
  // an error entry, where "; Datei : " stands before it.
  static std::string ProtocolText() {
    std::string text;
    for (const std::string& piece : Protocol().Pieces()) text += piece;
    return text;
  }

  // Must stay declared before useOperator_, which refers to it: members are built in this order
  // and destroyed in reverse, so the key source is given up while the operator still exists.
  OperatorKeys operator_;
  terminal::ScopedKeySource useOperator_{operator_};
};
ZZ_ON_BOTH_LINES(RestoreTest);

// The second file's directory is missing, so C_DC fails and the path is made level by level. The
// answer 34 for "QMX:" means that the level exists and does not stop the work. Once the last level
// is made, C_FL follows without a second C_DC.
TEST_P(RestoreTest, SendsAListInOrderAndMakesMissingDirectories) {
  WriteArchive({{"QMX:\\A.H", "G0\n"}, {"QMX:\\NEW\\SUB\\B.H", "M30\n"}});
  WriteList({"[PATH]", "QMX:", "[SIZE]", "7 Byte", "[TARGETSIZE]", "7",
                      "[BACKUPLIST]", "QMX:\\A.H\t\t3", "QMX:\\NEW\\SUB\\B.H\t\t4"});
  ControlTakesText("QMX:", "QMX:\\A.H", std::string("G0\0", 3));
  Exchange(TextTelegram("C_DC", "QMX:\\NEW\\SUB"), ControlError(47));
  Exchange(TextTelegram("C_DM", "QMX:"), ControlError(34));
  Exchange(TextTelegram("C_DM", "QMX:\\NEW"), kOk);
  Exchange(TextTelegram("C_DM", "QMX:\\NEW\\SUB"), kOk);
  Exchange(TextTelegram("C_FL", "QMX:\\NEW\\SUB\\B.H"), kOk);
  Exchange(Telegram("S_FL", std::string("M30\0", 4)), kOk);
  Accept(Telegram("T_FD"));

  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(), "\nQMX:\\A.H\nQMX:\\NEW\\SUB\\B.H");
  // 3 bytes for A.H and 4 for B.H, the same total that the list states.
  EXPECT_EQ(Program().scanTotalSize, 7u);
  EXPECT_EQ(Program().errorCount, 0);
  EXPECT_EQ(operator_.Remaining(), 0u);
}

// An entry on "SYS:" makes the list one that must be confirmed. The question comes before the
// first telegram, so a refusal leaves the control untouched, without even a C_DC.
TEST_P(RestoreTest, AnsweringNoSendsNothing) {
  WriteArchive({{"SYS:\\NCDATA.SYS", "X\n"}});
  WriteList({"[BACKUPLIST]", "SYS:\\NCDATA.SYS\t\t2"});
  operator_.Press('n');
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(SentByPc().empty());
}

// The list names A.H first, but the script expects the SYS: file, the reset, a new login and only
// then A.H.
TEST_P(RestoreTest, SendsSystemFilesFirstThenResetsAndWaits) {
  WriteArchive({{"QMX:\\A.H", "A\n"}, {"SYS:\\NCDATA.SYS", "N\n"}});
  WriteList({"[BACKUPLIST]", "QMX:\\A.H\t\t2", "SYS:\\NCDATA.SYS\t\t2"});
  Program().resetWaitSeconds = 5;
  operator_.Press('j');
  ControlTakesText("SYS:", "SYS:\\NCDATA.SYS", std::string("N\0", 2));
  Exchange(kReset, kOk);
  Exchange(kLogin, kOk);
  ControlTakesText("QMX:", "QMX:\\A.H", std::string("A\0", 2));

  // The span covers the whole run, transfers included, so the check is a lower bound. The second
  // before the reset counts as 2 and the wait of 5 as 6, which gives 18 * (2 + 6) = 144 ticks.
  const uint64_t before = Ticks();
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  // One second before the reset and the wait after it, each counted to its last tick.
  EXPECT_GE(Ticks() - before, 18u * (2 + 6));
  EXPECT_EQ(ProtocolText(), "\nSYS:\\NCDATA.SYS\nQMX:\\A.H");
}

// SIGTERM, say, in the second before the reset command: the run stops there, and the
// control is neither reset nor sent the rest.
TEST_P(RestoreTest, AStopSignalJustBeforeTheResetEndsTheRunWithTheControlNotReset) {
  WriteArchive({{"QMX:\\A.H", "A\n"}, {"SYS:\\NCDATA.SYS", "N\n"}});
  WriteList({"[BACKUPLIST]", "QMX:\\A.H\t\t2", "SYS:\\NCDATA.SYS\t\t2"});
  operator_.Press('j');
  ControlTakesText("SYS:", "SYS:\\NCDATA.SYS", std::string("N\0", 2));
  // Stands in the script behind the system file's T_FD, so the stop arrives when that file is
  // complete and the reset is the next thing to send.
  peer.Then([this] {
    operator_.SignalStop();
    EscapeOnScriptedPort();
  });
  // What a run that went on would do next, so that it ends rather than waits.
  Exchange(kReset, kOk);
  // These exchanges must stay unused, which is why this test does not call ExpectScriptDone().
  Exchange(kLogin, kOk);
  ControlTakesText("QMX:", "QMX:\\A.H", std::string("A\0", 2));

  EXPECT_EQ(Run(), 2);
  const Bytes sent = SentByPc();
  // Looks for each telegram's bytes anywhere in what was sent; reaching the end means that it
  // never went out.
  for (const Bytes& telegram : {kReset, TextTelegram("C_FL", "QMX:\\A.H")}) {
    EXPECT_EQ(std::search(sent.begin(), sent.end(), telegram.begin(), telegram.end()), sent.end())
        << "sent after the stop: " << Hex(telegram);
  }
  EXPECT_EQ(LastFatalText(), operation_texts::Aborted());
}

// T.DES counts as a system entry by its extension, although it is not on "SYS:". The first key
// confirms the restore and the second tells that the control is on again. No reset command is
// scripted, but the login is still needed before A.H.
TEST_P(RestoreTest, AControlWithoutAutomaticResetIsSwitchedOffAndOnByTheOperator) {
  Program().controlFeatureFlags = 0x10;
  WriteArchive({{"QMX:\\T.DES", "D\n"}, {"QMX:\\A.H", "A\n"}});
  WriteList({"[BACKUPLIST]", "QMX:\\A.H\t\t2", "QMX:\\T.DES\t\t2"});
  operator_.Press('J');
  operator_.Press('w');
  ControlTakesText("QMX:", "QMX:\\T.DES", std::string("D\0", 2));
  Exchange(kLogin, kOk);
  ControlTakesText("QMX:", "QMX:\\A.H", std::string("A\0", 2));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
}

// Here 34 answers C_FL and means that the file exists. The restore deletes it with C_FD and
// repeats C_FL without a new C_DC, and the file is listed once, with no error entry.
TEST_P(RestoreTest, AFileThatExistsIsDeletedAndSentAgain) {
  WriteArchive({{"QMX:\\A.H", "A\n"}});
  WriteList({"[BACKUPLIST]", "QMX:\\A.H\t\t2"});
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  Exchange(TextTelegram("C_FL", "QMX:\\A.H"), ControlError(34));
  Exchange(TextTelegram("C_FD", "QMX:\\A.H"), kOk);
  Exchange(TextTelegram("C_FL", "QMX:\\A.H"), kOk);
  Exchange(Telegram("S_FL", std::string("A\0", 2)), kOk);
  Accept(Telegram("T_FD"));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(ProtocolText(), "\nQMX:\\A.H");
}

// A refused C_FL ends that file only: no S_FL or T_FD follows, and the next file starts with its
// own C_DC.
TEST_P(RestoreTest, AControlErrorForOneFileIsReportedAndTheRestFollow) {
  WriteArchive({{"QMX:\\A.H", "A\n"}, {"QMX:\\B.H", "B\n"}});
  WriteList({"[BACKUPLIST]", "QMX:\\A.H\t\t2", "QMX:\\B.H\t\t2"});
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  Exchange(TextTelegram("C_FL", "QMX:\\A.H"), ControlError(53));
  ControlTakesText("QMX:", "QMX:\\B.H", std::string("B\0", 2));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(Program().errorCount, 1);
  const std::string protocol = ProtocolText();
  EXPECT_NE(protocol.find("QMX:\\A.H"), std::string::npos);
  // The line break and the eight characters of the path make 9, so B.H must be the last thing in
  // the protocol.
  EXPECT_EQ(protocol.substr(protocol.size() - 9), "\nQMX:\\B.H");
}

// A refusal the control words itself, or gives a number without a text, is reported as
// a backup or a scan reports it: the operator reads why, not an empty error line.
TEST_P(RestoreTest, AControlsOwnErrorTextOrAnUnknownNumberIsReportedInFull) {
  WriteArchive({{"QMX:\\A.H", "A\n"}, {"QMX:\\B.H", "B\n"}});
  WriteList({"[BACKUPLIST]", "QMX:\\A.H\t\t2", "QMX:\\B.H\t\t2"});
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  // 0x02 marks an answer with the control's own wording, ended by a zero byte. That text must
  // appear in the protocol unchanged.
  Exchange(TextTelegram("C_FL", "QMX:\\A.H"), Bytes{'T', '_', 'E', 'R', 0x02, 'g', 'e', 's', 'p', 'e', 'r', 'r', 't', 0});
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  Exchange(TextTelegram("C_FL", "QMX:\\B.H"), ControlError(200));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(Program().errorCount, 3);  // both files, and that none went
  const std::string protocol = ProtocolText();
  EXPECT_NE(protocol.find("\n; Datei : QMX:\\A.H\n; Fehler: gesperrt"), std::string::npos) << protocol;
  EXPECT_NE(protocol.find("\n; Datei : QMX:\\B.H\n; Fehler: Fehlernummer 200"), std::string::npos)
      << protocol;
}

// The extra command goes between C_DC and C_FL, and only the file's name calls for it. With
// autoConfirm set no key is queued, although the list holds a system entry.
TEST_P(RestoreTest, TimesSysIsPrecededByControlCommandTwoAndTheResetWaitsAsListed) {
  WriteArchive({{"SYS:\\TIMES.SYS", "T\n"}});
  WriteList({"[BACKUPLIST]", "SYS:\\TIMES.SYS\t\t2", "[ACTION]", "WAITAFTERRESET 1"});
  Program().options.autoConfirm = true;
  Exchange(TextTelegram("C_DC", "SYS:"), kOk);
  Exchange(Telegram("C_CC", std::string_view("\x00\x02", 2)), kOk);
  Exchange(TextTelegram("C_FL", "SYS:\\TIMES.SYS"), kOk);
  Exchange(Telegram("S_FL", std::string("T\0", 2)), kOk);
  Accept(Telegram("T_FD"));
  Exchange(kReset, kOk);
  Exchange(kLogin, kOk);
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  // The wait set after the system file applies to the reset that follows it.
  EXPECT_EQ(Program().resetWaitSeconds, 1);
}

// Each try at a file sends C_DC again. ONE.H takes three: with disk 2 in the drive, after the W
// that changed nothing, and with disk 1. TWO.H takes two, as disk 1 is still in the drive when its
// turn comes.
TEST_P(RestoreTest, AsksForTheMediumOfEachFileAndAgainAfterTheWrongOne) {
  WriteArchive({{"QMX:\\ONE.H", "1\n"}});
  const std::string disk1 = HostBytes("D:\\B.BCK");
  WriteArchive({{"QMX:\\TWO.H", "2\n"}});
  const std::string disk2 = HostBytes("D:\\B.BCK");
  WriteList({"[MEDIUM]", "Disk #1", "[BACKUPLIST]", "QMX:\\ONE.H\t\t2", "[MEDIUM]",
             "Disk #2", "[BACKUPLIST]", "QMX:\\TWO.H\t\t2"});
  // A change of disk is played by overwriting the one archive file with a saved image. Tied to a
  // key press, it happens while the restore waits for the operator.
  auto insert = [this](const std::string& disk) {
    ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"), disk));
  };
  // Disk 2 is in the drive; the operator first presses W without changing it.
  operator_.Press('w');
  operator_.Press('w', [&] { insert(disk1); });
  operator_.Press('w', [&] { insert(disk2); });
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  ControlTakesText("QMX:", "QMX:\\ONE.H", std::string("1\0", 2));
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  ControlTakesText("QMX:", "QMX:\\TWO.H", std::string("2\0", 2));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(operator_.Remaining(), 0u);
  EXPECT_EQ(ProtocolText(), "\nQMX:\\ONE.H\nQMX:\\TWO.H");
  const std::string& screen = screen_.LineOutput();
  const size_t first = screen.find(Cp437("Datenträger #1 einlegen"));
  ASSERT_NE(first, std::string::npos);
  // Starting one past the first match finds the second request for disk 1, the one caused by the W
  // without a change.
  const size_t second = screen.find(Cp437("Datenträger #1 einlegen"), first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(screen.find(Cp437("Datenträger #2 einlegen"), second), std::string::npos);
}

// Finding the name on the medium in the drive is not enough here: sending from disk 2 would give
// the control only the file's tail. Disk 1 must be asked for although a file of that name is
// present.
TEST_P(RestoreTest, AFileThatSpansMediaStartsFromItsFirstMedium) {
  // Disk 2, in the drive, holds the file's last part under the same name.
  WriteArchive({{"QMX:\\BIG.H", "G1\nG2"}}, true);
  const std::string disk1 = HostBytes("D:\\B.BCK");
  WriteArchive({{"QMX:\\BIG.H", "3\n"}});
  const std::string disk2 = HostBytes("D:\\B.BCK");
  WriteList({"[MEDIUM]", "Disk #1", "[BACKUPLIST]", "QMX:\\BIG.H\t\t8", "[MEDIUM]", "Disk #2",
             "[BACKUPLIST]"});
  auto insert = [this](const std::string& disk) {
    ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"), disk));
  };
  operator_.Press('w', [&] { insert(disk1); });
  operator_.Press('w', [&] { insert(disk2); });
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  // Both parts belong to one transfer: a single C_FL, one S_FL for each medium and a single T_FD
  // after the last part. The change of disk falls between the two S_FL telegrams.
  Exchange(TextTelegram("C_DC", "QMX:"), kOk)
      .Exchange(TextTelegram("C_FL", "QMX:\\BIG.H"), kOk)
      .Exchange(Telegram("S_FL", std::string("G1\0G2", 5)), kOk)
      .Exchange(Telegram("S_FL", std::string("3\0", 2)), kOk)
      .Accept(Telegram("T_FD"));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(operator_.Remaining(), 0u);
  const std::string& screen = screen_.LineOutput();
  const size_t first = screen.find(Cp437("Datenträger #1 einlegen"));
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(screen.find(Cp437("Datenträger #2 einlegen"), first), std::string::npos);
}

// The damage shows only after the first part has gone to the control. The transfer then has to be
// ended with T_BD instead of T_FD, and no S_FL may carry the damaged bytes.
TEST_P(RestoreTest, APackedFileDamagedOnItsNextMediumIsBrokenOffAndNotListed) {
  const std::vector<uint8_t> stream = hc01::testing::PackByReference(
      hc01::testing::TextBytes(2000)).stream;
  // Splits one packed stream in two: the first 60 bytes go on disk 1 unharmed, the remainder on
  // disk 2. Disk 2 is written first so that disk 1 is the one left in the drive.
  const std::string first(stream.begin(), stream.begin() + 60);
  std::string rest(stream.begin() + 60, stream.end());
  rest.replace(0, 4, 4, '\xFF');  // codes far above any defined yet
  WriteArchive({{"QMX:\\P.H", rest}}, false, ArchiveMode::kCreatePacked);
  const std::string disk2 = HostBytes("D:\\B.BCK");
  WriteArchive({{"QMX:\\P.H", first}}, true, ArchiveMode::kCreatePacked);
  WriteList({"[MEDIUM]", "Disk #1", "[BACKUPLIST]", "QMX:\\P.H\t\t2000"});
  operator_.Press('w', [&] { ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"), disk2)); });
  Exchange(TextTelegram("C_DC", "QMX:"), kOk)
      .Exchange([] {
        Bytes open = TextTelegram("C_FL", "QMX:\\P.H");
        open.push_back(2);  // packed
        return open;
      }(), kOk)
      .Exchange(Telegram("S_FL", first), kOk)
      .Accept(Bytes{'T', '_', 'B', 'D', 0x01, 101});
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  const std::string protocol = ProtocolText();
  EXPECT_NE(protocol.find(operation_texts::PackedEntryDamaged()), std::string::npos) << protocol;
  EXPECT_EQ(protocol.find("\nQMX:\\P.H"), std::string::npos) << protocol;
  // The broken file was the only one in the list, so the run also reports that nothing was
  // restored.
  EXPECT_NE(protocol.find(operation_texts::NoFileRestored()), std::string::npos) << protocol;
}

TEST_P(RestoreTest, AnArchiveWithoutItsDirectoryIsRefusedBeforeAnythingIsSent) {
  WriteArchive({{"SYS:\\NCDATA.SYS", "N\n"}, {"QMX:\\A.H", "A\n"}});
  const std::string whole = HostBytes("D:\\B.BCK");
  // Keeps the first 29 bytes, puts four '0' characters where the directory's position is stored,
  // and ends four bytes later, so no directory follows.
  const std::string unfinished = whole.substr(0, 29) + "0000" + whole.substr(33, 4);
  WriteList({"[BACKUPLIST]", "SYS:\\NCDATA.SYS\t\t2", "QMX:\\A.H\t\t2"});
  // Saves queueing a key for each of the three runs, which would otherwise ask because of the SYS:
  // entry.
  Program().options.autoConfirm = true;
  // Cut inside the data, cut inside the directory's first record, never finished.
  for (const std::string& damaged : {whole.substr(0, 36), whole.substr(0, whole.size() - 20), unfinished}) {
    SCOPED_TRACE(damaged.size());
    ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"), damaged));
    EXPECT_EQ(Run(), 2);
    EXPECT_TRUE(SentByPc().empty());
    // Exit code 2 also stands for a refusal by the operator, so the text is what proves the
    // reason.
    EXPECT_EQ(LastFatalText(), operation_texts::ArchiveDamaged());
  }
}

TEST_P(RestoreTest, AnEntryWhoseSizeRunsPastTheDataIsNotSent) {
  WriteArchive({{"QMX:\\A.H", "A\n"}, {"QMX:\\B.H", "B\n"}});
  // The directory's first record, A.H, claims 1000 bytes.
  std::string bytes = HostBytes("D:\\B.BCK");
  // The position is stored low byte first, and two bytes are enough for an archive this small. The
  // casts keep a byte of 0x80 or more from turning negative and spoiling the sum.
  const size_t directory = static_cast<uint8_t>(bytes[29]) | static_cast<uint8_t>(bytes[30]) << 8;
  // The size field lies 4 bytes into the record, low byte first: E8 03 00 00 is 0x3E8, or 1000.
  bytes.replace(directory + 4, 4, std::string("\xE8\x03\x00\x00", 4));
  ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"), bytes));
  WriteList({"[BACKUPLIST]", "QMX:\\A.H\t\t2", "QMX:\\B.H\t\t2"});
  // A.H gets its C_DC but no C_FL: the size is refused before the file is opened on the control,
  // so no cut-off copy is left there.
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  ControlTakesText("QMX:", "QMX:\\B.H", std::string("B\0", 2));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(Program().errorCount, 1);
  EXPECT_EQ(ProtocolText().substr(ProtocolText().size() - 9), "\nQMX:\\B.H");
}

TEST_P(RestoreTest, AFileMissingFromTheRightMediumFailsWithoutEndlessQuestions) {
  WriteArchive({{"QMX:\\ONE A.H", "1\n"}, {"QMX:\\TWO.H", "2\n"}});
  const std::string disk1 = HostBytes("D:\\B.BCK");
  WriteArchive({{"QMX:\\NEXT.H", "3\n"}});
  const std::string disk2 = HostBytes("D:\\B.BCK");
  // Disk 1 misses a file the list gives it; "ONE A.H" (a blank in the name) tells that it
  // is disk 1.
  WriteList({"[MEDIUM]", "Disk #1", "[BACKUPLIST]", "QMX:\\ONE A.H\t\t2", "QMX:\\GONE.H\t\t2",
             "QMX:\\TWO.H\t\t2", "[MEDIUM]", "Disk #2", "[BACKUPLIST]", "QMX:\\NEXT.H\t\t2"});
  auto insert = [this](const std::string& disk) {
    ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"), disk));
  };
  // Disk 2 is in the drive: disk 1 is asked for once, and disk 2 again for NEXT.H.
  operator_.Press('w', [&] { insert(disk1); });
  operator_.Press('w', [&] { insert(disk2); });
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  ControlTakesText("QMX:", "QMX:\\ONE A.H", std::string("1\0", 2));
  // The lone C_DC for GONE.H, with nothing after it. The one before NEXT.H is different: it is the
  // first try, with disk 1 still in the drive.
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  ControlTakesText("QMX:", "QMX:\\TWO.H", std::string("2\0", 2));
  Exchange(TextTelegram("C_DC", "QMX:"), kOk);
  ControlTakesText("QMX:", "QMX:\\NEXT.H", std::string("3\0", 2));
  EXPECT_EQ(Run(), std::nullopt);
  ExpectScriptDone();
  EXPECT_EQ(operator_.Remaining(), 0u);
  EXPECT_EQ(Program().errorCount, 1);
  EXPECT_EQ(ProtocolText().find("\nQMX:\\GONE.H"), std::string::npos);  // not listed as restored
  EXPECT_NE(ProtocolText().find("QMX:\\GONE.H"), std::string::npos);
}

// Error 46 on "QMX:\\A" ends the first call, so no C_DM goes out for "QMX:\\A\\B". In the second
// call, 34 is passed over for "PLC:" but returned for the last level, so a caller must be ready to
// get it for a directory that is already there.
TEST_P(RestoreTest, MakingAPathStopsAtTheFirstLevelThatFails) {
  Exchange(TextTelegram("C_DM", "QMX:"), kOk);
  Exchange(TextTelegram("C_DM", "QMX:\\A"), ControlError(46));
  Exchange(TextTelegram("C_DM", "PLC:"), ControlError(34));
  Exchange(TextTelegram("C_DM", "PLC:\\B"), ControlError(34));
  EXPECT_EQ(CreateControlPath("QMX:\\A\\B"), 46);
  EXPECT_EQ(CreateControlPath("PLC:\\B"), 34);
  ExpectScriptDone();
}

}  // namespace
}  // namespace zz::testing
