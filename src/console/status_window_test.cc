/*
 * Follows the status window from its opening through updates and problem reports to the final
 * message, on a recording screen with scripted keys. UseWindow sets the screen mode and draws the
 * layout, so run mode and file names must be in place before it. ReportProblem raises counters in
 * the program state and shows them on row 13; ShowFinalMessage then picks its text and colours by
 * the outcome and writes on the window's last row, 15 or 20 depending on the mode.
 */
#include <gtest/gtest.h>

#include "console/testing/console_fixture.h"

namespace zz {
namespace {

using StatusWindow = ConsoleTest;

TEST_F(StatusWindow, OpensWithBannerLabelsAndZeroCounters) {
  Program().backupFileName = "C:\\BACKUP\\B00.BCK";
  UseWindow(1);
  ASSERT_TRUE(screen_.WindowOpen());
  EXPECT_EQ(screen_.WindowColumns(), 51);
  // Screen mode 1 gives 15 rows and mode 2 gives 20; the fixed rows up to 13 fit into both.
  EXPECT_EQ(screen_.WindowRows(), 15);
  EXPECT_EQ(screen_.ClearCount(), 0);  // opened where the cursor stands, not cleared
  EXPECT_EQ(Row(1), "ZEROROZIV Version 3.40");
  EXPECT_EQ(Row(3), "Backupdatei:     C:\\BACKUP\\B00.BCK");
  EXPECT_EQ(Row(4), "Backup-Quelle:");
  EXPECT_EQ(Row(9), "Ausgeführt:");
  EXPECT_EQ(At(1, 13, "Fehler:"), "Fehler:");
  EXPECT_EQ(At(18, 13, "0"), "0");
  EXPECT_EQ(At(30, 13, "Warnungen:"), "Warnungen:");
  EXPECT_EQ(At(47, 13, "0"), "0");
  EXPECT_EQ(AttributeAt(1, 1), terminal::kDefaultAttribute);
}

// A scan run takes the list file's name, other runs the archive's. Row 4 changes its label for a
// restore only.
TEST_F(StatusWindow, ScanAndRestoreRunsNameTheirOwnFiles) {
  Program().runMode = kModeScan;
  Program().listFileName = "C:\\A\\VERY\\LONG\\DIRECTORY\\NAME\\FOR\\THE\\SCAN.LST";
  UseWindow(2);
  EXPECT_EQ(screen_.WindowRows(), 20);
  EXPECT_EQ(Row(3), "Scandatei:       C:\\...\\NAME\\FOR\\THE\\SCAN.LST");
  EXPECT_EQ(Row(4), "Backup-Quelle:");

  ResetConsole();
  Program().runMode = kModeRestore;
  UseWindow(1);
  EXPECT_EQ(Row(3), "Backupdatei:     B00.BCK");
  EXPECT_EQ(Row(4), "Restore-Quelle:");
}

TEST_F(StatusWindow, FieldsGoToTheirPlacesAndLongTextsAreShortened) {
  UseWindow(1);
  ShowSourcePath("QMX:\\PROGRAMME\\WERKZEUGE\\FRAESEN\\SCHRUPPEN");
  // The middle of the path is given up first, so that the partition and the innermost directories
  // stay readable.
  EXPECT_EQ(Row(4), "Backup-Quelle:   QMX...\\WERKZEUGE\\FRAESEN\\SCHRUPPEN");
  ShowSourcePath("PLC:");  // a shorter value leaves nothing of the longer one behind
  EXPECT_EQ(Row(4), "Backup-Quelle:   PLC:");
  ShowOperation(OperationLabel::kTransfer);
  ShowCurrentFile("QMX:\\NC\\P1.NC");
  EXPECT_EQ(Row(6), "Übertragung:     QMX:\\NC\\P1.NC");
  ShowOperation(OperationLabel::kProtocol);  // "%-50s" wipes the current file
  EXPECT_EQ(Row(6), "Protokollieren");
  EXPECT_EQ(At(18, 6, std::string(33, ' ')), std::string(33, ' '));
  ShowOperation(OperationLabel::kConnecting);
  EXPECT_EQ(Row(6), "Verbindungsaufbau");
}

// The limit applies to ShowSize alone; ShowPcSize gives bytes whatever the value.
TEST_F(StatusWindow, SizeUsesKiloBytesFrom10240On) {
  UseWindow(1);
  ShowSize(10239);
  EXPECT_EQ(Row(8), "Größe:           10239 Byte");
  ShowSize(10240);
  EXPECT_EQ(Row(8), "Größe:           10 kByte");
  ShowSize(0xFFFFFFFF);
  EXPECT_EQ(Row(8), "Größe:           4194303 kByte");
  ShowPcSize(123);
  EXPECT_EQ(Row(9), "PC-Größe:        123 Byte");
}

TEST_F(StatusWindow, ProgressIsAPercentageWithThe32BitWrap) {
  UseWindow(1);
  // With a total of 0 the call returns before dividing, so row 9 keeps just its label.
  ShowProgress(10);  // no total: the field stays as it is
  EXPECT_EQ(Row(9), "Ausgeführt:");
  Program().progressTotalSize = 200;
  ShowProgress(50);
  EXPECT_EQ(Row(9), "Ausgeführt:      25 %");
  ShowProgress(900);
  EXPECT_EQ(Row(9), "Ausgeführt:      100 %");
  // 50,000,000 * 100 wraps to 705,032,704: 7 % of 100,000,000.
  Program().progressTotalSize = 100000000;
  ShowProgress(50000000);
  EXPECT_EQ(Row(9), "Ausgeführt:      7 %");
}

TEST_F(StatusWindow, ProblemsAreCountedAtRow13AndNotShown) {
  UseWindow(1);
  for (int i = 0; i < 9; ++i) ReportProblem(ProblemKind::kError, "kaputt");
  for (int i = 0; i < 2; ++i) ReportProblem(ProblemKind::kWarning, "schief");
  EXPECT_EQ(Row(13), "Fehler:          9           Warnungen:       2");
  // Starting at 9 adds 1225 errors to the nine above, which brings the count to 1234 and tests a
  // field of several digits.
  for (int i = 9; i < 1234; ++i) ReportProblem(ProblemKind::kError, "kaputt");
  EXPECT_EQ(At(18, 13, "1234"), "1234");
  EXPECT_EQ(Program().errorCount, 1234);
  EXPECT_EQ(Program().warningCount, 2);
  // The problem texts themselves must not reach the line output while the window is open.
  EXPECT_TRUE(screen_.LineOutput().empty());
}

TEST_F(StatusWindow, FinalMessageWithErrorsIsCentredInBlinkingWhiteOnRed) {
  UseWindow(1);
  for (int i = 0; i < 9; ++i) ReportProblem(ProblemKind::kError, "kaputt");
  ReportProblem(ProblemKind::kWarning, "schief");
  ShowFinalMessage(false);
  // The column agrees with (50 - length) / 2: 17 / 2 gives 8 here, and 12 / 2 gives 6 for the 38
  // characters of the aborted form.
  const std::string text = " Fehler: Beliebige Taste drücken ";  // 33: column 8
  EXPECT_EQ(At(8, 15, text), text);
  // In a PC text attribute 0x80 is blinking, 4 the red background and F bright white. Columns 8
  // and 40 are the ends of the text; column 7 must keep the default.
  EXPECT_EQ(AttributeAt(8, 15), 0xCF);
  EXPECT_EQ(AttributeAt(40, 15), 0xCF);
  EXPECT_EQ(AttributeAt(7, 15), terminal::kDefaultAttribute);
  // The full progress value belongs to a successful run, so row 10 stays empty after errors.
  EXPECT_EQ(Row(10), "");
  EXPECT_TRUE(screen_.Closed());  // left standing, the cursor below it
}

TEST_F(StatusWindow, AbortedRunShowsTheAbortedForm) {
  UseWindow(2);
  ReportProblem(ProblemKind::kError, "abgebrochen");
  Program().abortedFlag = true;
  ShowFinalMessage(true);
  const std::string text = " Abgebrochen: Beliebige Taste drücken ";  // 38: column 6
  EXPECT_EQ(At(6, 20, text), text);
  EXPECT_EQ(AttributeAt(6, 20), 0xCF);
  // Row 15 would be the last row in mode 1; the message has to follow the taller window to row 20.
  EXPECT_EQ(Row(15), "");
}

TEST_F(StatusWindow, SuccessShowsFullProgressAndBlinkingBlueOnGrey) {
  UseWindow(1);
  ReportProblem(ProblemKind::kWarning, "schief");  // warnings do not count against it
  ShowFinalMessage(false);
  // Seventeen blanks put the value into column 18, one row below the running percentage.
  EXPECT_EQ(Row(10), "                 100 %");
  EXPECT_EQ(AttributeAt(18, 10), terminal::kDefaultAttribute);
  const std::string text = " Erfolg: Beliebige Taste drücken ";
  EXPECT_EQ(At(8, 15, text), text);
  // Blinking again, with background 7 for grey and foreground 1 for blue.
  EXPECT_EQ(AttributeAt(8, 15), 0xF1);
  EXPECT_EQ(keys_.ReadsAfterEnd(), 0);  // no key awaited
}

TEST_F(StatusWindow, LineModeOnlyOutputIsLeftOut) {
  UseWindow(1);
  Program().link.baudText = "9600";
  ShowPortLine();
  EXPECT_EQ(Row(2), "");
  EXPECT_TRUE(screen_.LineOutput().empty());
}

}  // namespace
}  // namespace zz
