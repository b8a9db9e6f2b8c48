/*
 * Console output goes to a recording screen, and the tests compare what arrived there, mostly
 * decoded from CP437 to UTF-8 so that umlauts can be written plainly. LineMode and StatusWindow
 * are two names for one fixture; what selects the mode is the screen mode in the program state
 * when OpenConsole runs, which UseWindow sets. Line mode tests read the running output as one
 * string, window tests read rows and columns of the recorded grid, both counted from 1. State that
 * the opening shows, such as run mode and file names, has to be set before the console is opened.
 */
#include <gtest/gtest.h>

#include "console/console_state.h"
#include "console/problem_report.h"
#include "console/status_display.h"
#include "console/testing/console_fixture.h"

namespace zz {
namespace {

using LineMode = ConsoleTest;
using StatusWindow = ConsoleTest;

TEST_F(LineMode, OpeningClearsAndPrintsBannerFileAndEscapeHint) {
  OpenConsole();
  EXPECT_EQ(screen_.ClearCount(), 1);
  EXPECT_FALSE(screen_.WindowOpen());
  EXPECT_EQ(Lines(),
            "QMX BACKUP/RESTORE Version 3.40\n"
            "Backupdatei: B00.BCK\n\n"
            "Abbruch mit ESC\n");
}

// Option W where no window can be shown: line mode, and a word why where the terminal
// is only too small.
TEST_F(LineMode, WindowThatCannotBeShownGivesLineMode) {
  const std::string opening =
      "QMX BACKUP/RESTORE Version 3.40\nBackupdatei: B00.BCK\n\nAbbruch mit ESC\n";
  const std::string notice =
      "Terminal zu klein für das Statusfenster (51 x 15 Zeichen), weiter ohne Fenster\n";
  struct Case {
    terminal::WindowOpening refusal;
    std::string said;
  } cases[] = {
      {terminal::WindowOpening::kNoTerminal, opening},
      {terminal::WindowOpening::kTooSmall, opening + notice},
  };
  for (const Case& c : cases) {
    // Each case gets its own screen, in force for one pass of the loop, so the second comparison
    // doesn't see the first case's output.
    terminal::RecordingScreen screen;
    terminal::ScopedScreen use(screen);
    screen.RefuseWindows(c.refusal);
    UseWindow(ScreenMode::kWindow15Rows);
    ReportProblem(ProblemKind::kError, "kaputt");
    ShowCurrentFile("QMX:\\A.H");
    // The opening ends with a line break and the error begins with one, which leaves an empty line
    // between them.
    EXPECT_EQ(Utf8FromCp437(screen.LineOutput()), c.said + "\nFehler: kaputt\nQMX:\\A.H");
  }
}

// A terminal made too small for the window mid-run: said once, line mode from then on.
TEST_F(StatusWindow, AWindowLostMidRunGoesOnInLineMode) {
  UseWindow(ScreenMode::kWindow20Rows);
  ShowCurrentFile("QMX:\\A.H");
  screen_.LoseWindow();
  // This is the update that meets the lost window: the notice comes first, then the same update as
  // a line, so B.H is not dropped. A.H went to the window and is missing from the line output.
  ShowCurrentFile("QMX:\\B.H");
  ReportProblem(ProblemKind::kError, "kaputt");
  ShowFinalMessage(false);
  EXPECT_EQ(Lines(),
            "Terminal zu klein für das Statusfenster (51 x 20 Zeichen), weiter ohne Fenster\n"
            "\nQMX:\\B.H\nFehler: kaputt\nFehler aufgetreten (siehe auch .ERR bzw. .LST Datei)\n");
}

TEST_F(LineMode, ScanRunNamesItsScanFile) {
  Program().runMode = RunMode::kScan;
  OpenConsole();
  EXPECT_EQ(Lines(), "QMX BACKUP/RESTORE Version 3.40\nScandatei: B00.LST\n\nAbbruch mit ESC\n");
}

TEST_F(LineMode, PortLineWithAndWithoutIrq) {
  ProgramState& program = Program();
  program.link.portName = "COM2";
  program.link.baudRate = 19200;
  program.controlIdent = "QMX 500";
  program.ncSoftwareNumber = "123456 07";
  ShowPortLine();
  // Without an IRQ number the first call leaves that part out; setting it adds "IRQ 5" between
  // port and baud rate.
  program.link.irqNumber = 5;
  ShowPortLine();
  EXPECT_EQ(screen_.LineOutput(),
            "\nVerbindung Port COM2, 19200 Baud, QMX 500, NC 123456 07 hergestellt\n"
            "\nVerbindung Port COM2, IRQ 5, 19200 Baud, QMX 500, NC 123456 07 hergestellt\n");
}

TEST_F(LineMode, UpdatesArePrintedAsNewText) {
  // The first label has no line break in front, while the later updates bring their own. Nothing
  // appears for the two sizes.
  ShowOperation(OperationLabel::kConnecting);
  ShowOperation(OperationLabel::kScanning);
  ShowSourcePath("QMX:\\NC");
  ShowCurrentFile("QMX:\\NC\\P1.NC");
  ShowSize(5000);  // window only
  ShowPcSize(5000);
  ShowOperation(OperationLabel::kTilt);
  ShowOperation(OperationLabel::kProtocol);
  EXPECT_EQ(Lines(),
            "Verbindungsaufbau\n"
            "\nDurchsuchen:"
            "\nPfad: QMX:\\NC"
            "\nQMX:\\NC\\P1.NC"
            "\nLösche Datei:"
            "\n\nProtokollieren...");
}

TEST_F(LineMode, LongNamesAreShownInFull) {
  // 5 + 60 = 65 characters, wider than the 51 columns of the window, yet line mode doesn't shorten
  // them.
  std::string path = "QMX:\\" + std::string(60, 'A');
  ShowCurrentFile(path);
  EXPECT_EQ(screen_.LineOutput(), "\n" + path);
}

TEST_F(LineMode, RestoreRunShowsNoSourcePath) {
  Program().runMode = RunMode::kRestore;
  ShowSourcePath("QMX:\\NC");
  EXPECT_EQ(screen_.LineOutput(), "");
}

TEST_F(LineMode, ProgressPrintsNineDotsInEveryTen) {
  Program().progressTotalSize = 100;  // no percentage in line mode
  for (int i = 0; i < 9; ++i) ShowProgress(i);
  EXPECT_EQ(screen_.LineOutput(), ".........");
  // The tenth call prints nothing, and the eleventh starts the next group of nine.
  ShowProgress(9);
  EXPECT_EQ(screen_.LineOutput(), ".........");
  ShowProgress(10);
  EXPECT_EQ(screen_.LineOutput(), "..........");
  ResetConsole();  // the dot count starts again
  for (int i = 0; i < 10; ++i) ShowProgress(i);
  // The reset leaves the recorded text alone: 10 dots from before and 9 from the ten new calls
  // make 19.
  EXPECT_EQ(screen_.LineOutput(), "...................");
}

TEST_F(LineMode, PlainTextForTheFrame) {
  ClearScreen();
  WriteText(Cp437("Aufruf für\n"));
  EXPECT_EQ(screen_.ClearCount(), 1);
  EXPECT_EQ(Lines(), "Aufruf für\n");
}

TEST_F(StatusWindow, OpensWithBannerLabelsAndZeroCounters) {
  // Set before the window opens, because row 3 is filled during opening.
  Program().backupFileName = "C:\\BACKUP\\B00.BCK";
  UseWindow(ScreenMode::kWindow15Rows);
  ASSERT_TRUE(screen_.WindowOpen());
  EXPECT_EQ(screen_.WindowColumns(), 51);
  EXPECT_EQ(screen_.WindowRows(), 15);
  EXPECT_EQ(screen_.ClearCount(), 0);  // opened where the cursor stands, not cleared
  EXPECT_EQ(Row(1), "ZEROROZIV Version 3.40");
  // Labels start at column 1 and values at column 18, which leaves 34 columns for a value.
  EXPECT_EQ(Row(3), "Backupdatei:     C:\\BACKUP\\B00.BCK");
  EXPECT_EQ(Row(4), "Backup-Quelle:");
  EXPECT_EQ(Row(9), "Ausgeführt:");
  EXPECT_EQ(At(1, 13, "Fehler:"), "Fehler:");
  EXPECT_EQ(At(18, 13, "0"), "0");
  EXPECT_EQ(At(30, 13, "Warnungen:"), "Warnungen:");
  EXPECT_EQ(At(47, 13, "0"), "0");
  EXPECT_EQ(AttributeAt(1, 1), terminal::kDefaultAttribute);
}

TEST_F(StatusWindow, ScanAndRestoreRunsNameTheirOwnFiles) {
  Program().runMode = RunMode::kScan;
  Program().listFileName = "C:\\A\\VERY\\LONG\\DIRECTORY\\NAME\\FOR\\THE\\SCAN.LST";
  UseWindow(ScreenMode::kWindow20Rows);
  EXPECT_EQ(screen_.WindowRows(), 20);
  // A long name keeps its first three characters, then "...", then as much of the end as fits,
  // starting at a backslash. The 46 characters become 28; keeping DIRECTORY as well would take 38,
  // more than the 34 columns.
  EXPECT_EQ(Row(3), "Scandatei:       C:\\...\\NAME\\FOR\\THE\\SCAN.LST");
  EXPECT_EQ(Row(4), "Backup-Quelle:");

  ResetConsole();
  Program().runMode = RunMode::kRestore;
  UseWindow(ScreenMode::kWindow15Rows);
  EXPECT_EQ(Row(3), "Backupdatei:     B00.BCK");
  EXPECT_EQ(Row(4), "Restore-Quelle:");
}

TEST_F(StatusWindow, FieldsGoToTheirPlacesAndLongTextsAreShortened) {
  UseWindow(ScreenMode::kWindow15Rows);
  ShowSourcePath("QMX:\\PROGRAMME\\WERKZEUGE\\FRAESEN\\SCHRUPPEN");
  // The same rule cuts the 42 characters to 3 + 3 + 28 = 34, exactly the width of the field. The
  // colon goes because only three leading characters stay.
  EXPECT_EQ(Row(4), "Backup-Quelle:   QMX...\\WERKZEUGE\\FRAESEN\\SCHRUPPEN");
  ShowSourcePath("PLC:");  // a shorter value leaves nothing of the longer one behind
  EXPECT_EQ(Row(4), "Backup-Quelle:   PLC:");
  ShowOperation(OperationLabel::kTransfer);
  ShowCurrentFile("QMX:\\NC\\P1.NC");
  EXPECT_EQ(Row(6), "Übertragung:     QMX:\\NC\\P1.NC");
  ShowOperation(OperationLabel::kProtocol);  // "%-50s" wipes the current file
  EXPECT_EQ(Row(6), "Protokollieren");
  // The padded label covers columns 1 to 50, so 33 blanks are left from column 18 on.
  EXPECT_EQ(At(18, 6, std::string(33, ' ')), std::string(33, ' '));
  ShowOperation(OperationLabel::kConnecting);
  EXPECT_EQ(Row(6), "Verbindungsaufbau");
}

TEST_F(StatusWindow, SizeUsesKiloBytesFrom10240On) {
  UseWindow(ScreenMode::kWindow15Rows);
  ShowSize(10239);
  EXPECT_EQ(Row(8), "Größe:           10239 Byte");
  ShowSize(10240);
  EXPECT_EQ(Row(8), "Größe:           10 kByte");
  ShowSize(0xFFFFFFFF);
  // 4294967295 / 1024 is just under 4194304, and the fraction is cut off, not rounded.
  EXPECT_EQ(Row(8), "Größe:           4194303 kByte");
  ShowPcSize(123);
  // The PC size takes over row 9, label included, where the progress stood after opening.
  EXPECT_EQ(Row(9), "PC-Größe:        123 Byte");
}

TEST_F(StatusWindow, ProgressIsAPercentageWithThe32BitWrap) {
  UseWindow(ScreenMode::kWindow15Rows);
  ShowProgress(10);  // no total: the field stays as it is
  EXPECT_EQ(Row(9), "Ausgeführt:");
  Program().progressTotalSize = 200;
  ShowProgress(50);
  EXPECT_EQ(Row(9), "Ausgeführt:      25 %");
  ShowProgress(900);
  // 900 * 100 / 200 would be 450, so the shown value is capped at 100.
  EXPECT_EQ(Row(9), "Ausgeführt:      100 %");
  // 50,000,000 * 100 wraps to 705,032,704: 7 % of 100,000,000.
  Program().progressTotalSize = 100000000;
  ShowProgress(50000000);
  EXPECT_EQ(Row(9), "Ausgeführt:      7 %");
}

TEST_F(StatusWindow, LineModeOnlyOutputIsLeftOut) {
  UseWindow(ScreenMode::kWindow15Rows);
  Program().link.baudRate = 9600;
  ShowPortLine();
  // Row 2, between banner and file name, stays empty, and the port line isn't diverted to the line
  // output either.
  EXPECT_EQ(Row(2), "");
  EXPECT_TRUE(screen_.LineOutput().empty());
}

}  // namespace
}  // namespace zz
