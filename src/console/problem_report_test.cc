#include <gtest/gtest.h>

#include <vector>

#include "console/testing/console_fixture.h"

namespace zz {
namespace {

using ProblemReport = ConsoleTest;

std::vector<std::string> Pieces() {
  std::vector<std::string> out;
  for (const std::string& piece : Protocol().Pieces()) out.push_back(Utf8FromCp437(piece));
  return out;
}

TEST_F(ProblemReport, ProtocolGetsTheFileAndTheReportLine) {
  ReportProblem(ProblemKind::kError, "Datei nicht gefunden", "QMX:\\NC\\P1.NC");
  ReportProblem(ProblemKind::kWarning, Cp437("Größe geändert"));
  EXPECT_EQ(Pieces(), (std::vector<std::string>{"\n; Datei : QMX:\\NC\\P1.NC",
                                                "\n; Fehler: Datei nicht gefunden",
                                                "\n; Warnung: Größe geändert"}));
}

TEST_F(ProblemReport, LongTextsAndNamesAreKeptWhole) {
  std::string text(200, 'x');
  std::string name = "QMX:\\" + std::string(120, 'N');
  ReportProblem(ProblemKind::kError, text, name);
  ASSERT_EQ(Protocol().Pieces().size(), 2u);
  EXPECT_EQ(Protocol().Pieces()[0], "\n; Datei : " + name);
  EXPECT_EQ(Protocol().Pieces()[1], "\n; Fehler: " + text);
  EXPECT_EQ(screen_.LineOutput(), "\nFehler: " + text);
}

TEST_F(ProblemReport, PercentSignsInTextsAreNoFormat) {
  ReportProblem(ProblemKind::kError, "100 %s %n", "A%d.NC");
  EXPECT_EQ(Pieces(), (std::vector<std::string>{"\n; Datei : A%d.NC", "\n; Fehler: 100 %s %n"}));
}

}  // namespace
}  // namespace zz
