// Shows the status window as a run would, for the end-to-end test of the window's
// layout on a real terminal: console_window_driver <screen mode 1|2>.
// One medium prompt is answered from the keyboard.
#include <cstdlib>

#include "charset/cp437.h"
#include "common/program_state.h"
#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/status_display.h"

int main(int argc, char** argv) {
  zz::ProgramState& program = zz::Program();
  program.screenMode = static_cast<uint16_t>(argc > 1 ? std::atoi(argv[1]) : 1);
  program.backupFileName = "C:\\BACKUP\\B00.BCK";
  zz::OpenConsole();
  zz::ShowSourcePath("QMX:\\NC");
  zz::ShowOperation(zz::OperationLabel::kTransfer);
  zz::ShowCurrentFile("QMX:\\NC\\P1.NC");
  zz::ShowSize(20480);
  program.progressTotalSize = 200;
  zz::ShowProgress(100);
  zz::ReportProblem(zz::ProblemKind::kError, zz::Cp437("Datei nicht gefunden"));
  zz::ReportProblem(zz::ProblemKind::kError, zz::Cp437("Datei nicht gefunden"));
  zz::ReportProblem(zz::ProblemKind::kWarning, zz::Cp437("Datei geändert"));
  const zz::ContinueAnswer answer = zz::AskForMedium(2);
  zz::ShowFinalMessage(false);
  return static_cast<int>(answer);
}
