/*
 * Checks where a reported problem ends up: in the protocol, in the counters of Program(), and on
 * the screen as a printed line or a count on row 13. The three suite names are aliases of one
 * fixture, which runs in line mode until UseWindow() is called. The reports go through
 * ReportProblem(), and ShowFinalMessage() then chooses its text and colours from the error count
 * and the abort flag those calls or the test left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/testing/console_fixture.h"

namespace zz {
namespace {

using LineMode = ConsoleTest;
using ProblemReport = ConsoleTest;
using StatusWindow = ConsoleTest;

// The protocol holds code page 437 bytes; converting them lets the expectations stand as readable
// UTF-8 literals.
std::vector<std::string> Pieces() {
  std::vector<std::string> out;
  for (const std::string& piece : Protocol().Pieces()) out.push_back(Utf8FromCp437(piece));
  return out;
}

// A report with a file name appends two pieces, the name before the text, and one without a name
// appends one, so two reports make three pieces.
TEST_F(ProblemReport, ProtocolGetsTheFileAndTheReportLine) {
  ReportProblem(ProblemKind::kError, "Datei nicht gefunden", "QMX:\\NC\\P1.NC");
  ReportProblem(ProblemKind::kWarning, Cp437("Größe geändert"));
  EXPECT_EQ(Pieces(), (std::vector<std::string>{"\n; Datei : QMX:\\NC\\P1.NC",
                                                "\n; Fehler: Datei nicht gefunden",
                                                "\n; Warnung: Größe geändert"}));
}

// Guards against a fixed-size buffer coming back: 200 characters of text and a 125-character name
// pass uncut. The name goes to the protocol alone; the screen gets just the report line.
TEST_F(ProblemReport, LongTextsAndNamesAreKeptWhole) {
  std::string text(200, 'x');
  std::string name = "QMX:\\" + std::string(120, 'N');
  ReportProblem(ProblemKind::kError, text, name);
  ASSERT_EQ(Protocol().Pieces().size(), 2u);
  EXPECT_EQ(Protocol().Pieces()[0], "\n; Datei : " + name);
  EXPECT_EQ(Protocol().Pieces()[1], "\n; Fehler: " + text);
  EXPECT_EQ(screen_.LineOutput(), "\nFehler: " + text);
}

// Texts and names must reach Format() as arguments. Used as the format itself, "%s" and "%n" would
// fetch arguments nobody passed.
TEST_F(ProblemReport, PercentSignsInTextsAreNoFormat) {
  ReportProblem(ProblemKind::kError, "100 %s %n", "A%d.NC");
  EXPECT_EQ(Pieces(), (std::vector<std::string>{"\n; Datei : A%d.NC", "\n; Fehler: 100 %s %n"}));
}

TEST_F(LineMode, ProblemsArePrintedAndCounted) {
  ReportProblem(ProblemKind::kError, Cp437("Datei nicht gefunden"));
  ReportProblem(ProblemKind::kWarning, Cp437("Datei geändert"));
  EXPECT_EQ(Lines(), "\nFehler: Datei nicht gefunden\nWarnung: Datei geändert");
  EXPECT_EQ(Program().errorCount, 1);
  EXPECT_EQ(Program().warningCount, 1);
}

// The last case has no errors but was aborted, and still must not read as a success. The hint at
// the files depends on noProtocol alone and appears in the failure text only.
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
    // Line output accumulates, so each case needs a screen of its own to be compared exactly.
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

TEST_F(StatusWindow, ProblemsAreCountedAtRow13AndNotShown) {
  UseWindow(ScreenMode::kWindow15Rows);
  for (int i = 0; i < 9; ++i) ReportProblem(ProblemKind::kError, "kaputt");
  for (int i = 0; i < 2; ++i) ReportProblem(ProblemKind::kWarning, "schief");
  EXPECT_EQ(Row(13), "Fehler:          9           Warnungen:       2");
  // Continues from 9 to 1234 in all. The number grows to the right from column 18, so the added
  // digits must not shift its start.
  for (int i = 9; i < 1234; ++i) ReportProblem(ProblemKind::kError, "kaputt");
  EXPECT_EQ(At(18, 13, "1234"), "1234");
  EXPECT_EQ(Program().errorCount, 1234);
  EXPECT_EQ(Program().warningCount, 2);
  EXPECT_TRUE(screen_.LineOutput().empty());
}

// The column comes from (50 - 33) / 2 = 8, rounded down, so the text covers columns 8 to 40 and
// column 7 keeps the default colours.
TEST_F(StatusWindow, FinalMessageWithErrorsIsCentredInBlinkingWhiteOnRed) {
  UseWindow(ScreenMode::kWindow15Rows);
  for (int i = 0; i < 9; ++i) ReportProblem(ProblemKind::kError, "kaputt");
  ReportProblem(ProblemKind::kWarning, "schief");
  ShowFinalMessage(false);
  const std::string text = " Fehler: Beliebige Taste drücken ";  // 33: column 8
  EXPECT_EQ(At(8, 15, text), text);
  EXPECT_EQ(AttributeAt(8, 15), 0xCF);
  EXPECT_EQ(AttributeAt(40, 15), 0xCF);
  EXPECT_EQ(AttributeAt(7, 15), terminal::kDefaultAttribute);
  // Row 10 stays empty because the full percentage is written for a clean run only.
  EXPECT_EQ(Row(10), "");
  EXPECT_TRUE(screen_.Closed());  // left standing, the cursor below it
}

// An error is counted as well, so this shows that the abort flag takes precedence over the plain
// failure text. With 20 rows the prompt row is 20, and (50 - 38) / 2 = 6 gives the column.
TEST_F(StatusWindow, AbortedRunShowsTheAbortedForm) {
  UseWindow(ScreenMode::kWindow20Rows);
  ReportProblem(ProblemKind::kError, "abgebrochen");
  Program().abortedFlag = true;
  ShowFinalMessage(true);
  const std::string text = " Abgebrochen: Beliebige Taste drücken ";  // 38: column 6
  EXPECT_EQ(At(6, 20, text), text);
  EXPECT_EQ(AttributeAt(6, 20), 0xCF);
  EXPECT_EQ(Row(15), "");
}

// The restore's warning stands on rows 10 to 12; the percentage is not written into it.
TEST_F(StatusWindow, SuccessAfterTheRestoreWarningShowsThePercentageAlone) {
  // With autoConfirm the warning is drawn and remembered in restoreWarningShown without a key
  // being read.
  Program().options.autoConfirm = true;
  UseWindow(ScreenMode::kWindow15Rows);
  AskRestoreConfirmation();
  EXPECT_EQ(Row(10), "Systemdateien werden auf die Steuerung übertragen.");
  ShowFinalMessage(false);
  // 17 blanks and then the value at column 18: without the blanking, "100 %" would stand in the
  // middle of the warning sentence.
  EXPECT_EQ(Row(10), "                 100 %");
  EXPECT_EQ(Row(11), "");
  EXPECT_EQ(Row(12), "");
}

TEST_F(StatusWindow, SuccessShowsFullProgressAndBlinkingBlueOnGrey) {
  UseWindow(ScreenMode::kWindow15Rows);
  ReportProblem(ProblemKind::kWarning, "schief");  // warnings do not count against it
  ShowFinalMessage(false);
  EXPECT_EQ(Row(10), "                 100 %");
  EXPECT_EQ(AttributeAt(18, 10), terminal::kDefaultAttribute);
  const std::string text = " Erfolg: Beliebige Taste drücken ";
  EXPECT_EQ(At(8, 15, text), text);
  EXPECT_EQ(AttributeAt(8, 15), 0xF1);
  EXPECT_EQ(keys_.ReadsAfterEnd(), 0);  // no key awaited
}

}  // namespace
}  // namespace zz
