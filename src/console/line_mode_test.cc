/*
 * Pins down the text the console prints while no status window is open. The tests set the shared
 * program state or call the display functions, then compare what the recording screen collected.
 * Output is appended, not overwritten, so the order of calls and the place of each line break are
 * part of the expected text.
 */
#include <gtest/gtest.h>

#include "console/testing/console_fixture.h"

namespace zz {
namespace {

using LineMode = ConsoleTest;

TEST_F(LineMode, OpeningClearsAndPrintsBannerFileAndEscapeHint) {
  OpenConsole();
  EXPECT_EQ(screen_.ClearCount(), 1);
  EXPECT_FALSE(screen_.WindowOpen());
  EXPECT_EQ(Lines(),
            "QMX BACKUP/RESTORE Version 3.40\n"
            "Backupdatei: B00.BCK\n\n"
            "Abbruch mit ESC\n");
}

TEST_F(LineMode, ScanRunNamesItsScanFile) {
  Program().runMode = kModeScan;
  OpenConsole();
  EXPECT_EQ(Lines(), "QMX BACKUP/RESTORE Version 3.40\nScandatei: B00.LST\n\nAbbruch mit ESC\n");
}

// The IRQ part appears only once irqNumber is set; the first call shows the line without it. The
// output accumulates, so both lines are compared together.
TEST_F(LineMode, PortLineWithAndWithoutIrq) {
  ProgramState& program = Program();
  program.link.portName = "COM2";
  program.link.baudText = "19200";
  program.controlIdent = "QMX 500";
  program.ncSoftwareNumber = "123456 07";
  ShowPortLine();
  program.link.irqNumber = 5;
  ShowPortLine();
  EXPECT_EQ(screen_.LineOutput(),
            "\nVerbindung Port COM2, 19200 Baud, QMX 500, NC 123456 07 hergestellt\n"
            "\nVerbindung Port COM2, IRQ 5, 19200 Baud, QMX 500, NC 123456 07 hergestellt\n");
}

// The connecting line ends with its own line break and the later ones begin with one, which leaves
// a blank line between the first two. Neither size call prints anything here.
TEST_F(LineMode, UpdatesArePrintedAsNewText) {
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

// Shortening is for the window fields; here all 65 characters of the path must come out.
TEST_F(LineMode, LongNamesAreShownInFull) {
  std::string path = "QMX:\\" + std::string(60, 'A');
  ShowCurrentFile(path);
  EXPECT_EQ(screen_.LineOutput(), "\n" + path);
}

TEST_F(LineMode, RestoreRunShowsNoSourcePath) {
  Program().runMode = kModeRestore;
  ShowSourcePath("QMX:\\NC");
  EXPECT_EQ(screen_.LineOutput(), "");
}

// The tenth call prints nothing and the eleventh prints again. ResetConsole restarts the count but
// leaves the recorded output, so the last expectation is the 10 earlier dots plus 9 from the next
// ten calls, 19 in all.
TEST_F(LineMode, ProgressPrintsNineDotsInEveryTen) {
  Program().progressTotalSize = 100;  // no percentage in line mode
  for (int i = 0; i < 9; ++i) ShowProgress(i);
  EXPECT_EQ(screen_.LineOutput(), ".........");
  ShowProgress(9);
  EXPECT_EQ(screen_.LineOutput(), ".........");
  ShowProgress(10);
  EXPECT_EQ(screen_.LineOutput(), "..........");
  ResetConsole();  // the dot count starts again
  for (int i = 0; i < 10; ++i) ShowProgress(i);
  EXPECT_EQ(screen_.LineOutput(), "...................");
}

TEST_F(LineMode, ProblemsArePrintedAndCounted) {
  ReportProblem(ProblemKind::kError, Cp437("Datei nicht gefunden"));
  ReportProblem(ProblemKind::kWarning, Cp437("Datei geändert"));
  EXPECT_EQ(Lines(), "\nFehler: Datei nicht gefunden\nWarnung: Datei geändert");
  EXPECT_EQ(Program().errorCount, 1);
  EXPECT_EQ(Program().warningCount, 1);
}

// A run counts as failed with an error count above zero or with abortedFlag set, as the last row
// shows with no errors at all. noProtocol only drops the hint to the files from the failure line;
// the success line is the same either way.
TEST_F(LineMode, FinalMessages) {
  struct Case {
    uint16_t errors;
    bool noProtocol;
    const char* expected;
    bool aborted = false;
  } cases[] = {
      {0, false, "\nKein Fehler aufgetreten\n"},
      {0, true, "\nKein Fehler aufgetreten\n"},
      {3, false, "\nFehler aufgetreten (siehe auch .ERR bzw. .LST Datei)\n"},
      {3, true, "\nFehler aufgetreten\n"},
      {0, false, "\nFehler aufgetreten (siehe auch .ERR bzw. .LST Datei)\n", true},
  };
  for (const Case& c : cases) {
    // A new recorder for each case keeps the output of earlier cases out of the comparison.
    terminal::RecordingScreen screen;
    terminal::ScopedScreen use(screen);
    Program().errorCount = c.errors;
    Program().abortedFlag = c.aborted;
    Program().warningCount = 7;  // never changes the message
    ShowFinalMessage(c.noProtocol);
    EXPECT_EQ(screen.LineOutput(), c.expected) << c.errors << " " << c.noProtocol;
  }
  EXPECT_EQ(keys_.ReadsAfterEnd(), 0);
}

TEST_F(LineMode, PlainTextForTheFrame) {
  ClearScreen();
  // WriteText adds no line break of its own: the one expected is the one passed in.
  WriteText(Cp437("Aufruf für\n"));
  EXPECT_EQ(screen_.ClearCount(), 1);
  EXPECT_EQ(Lines(), "Aufruf für\n");
}

}  // namespace
}  // namespace zz
