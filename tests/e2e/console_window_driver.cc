// Shows the status window as a run would, for the end-to-end tests of the console on a
// real terminal: console_window_driver <screen mode 0|1|2> [scenario].
//   medium (default): a window with values and problems, one medium prompt answered
//                     from the keyboard; the exit status is the answer.
//   again:            the same, then the medium asked for again after a refusal.
//   questions:        waits two seconds (keys typed meanwhile are typed ahead), then
//                     asks the overwrite and the restore question and prints the answers.
//   restore:          the restore's warning (option Y), then the successful end.
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "charset/cp437.h"
#include "common/program_state.h"
#include "console/console_texts.h"
#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/status_display.h"

namespace {

void ShowTransfer() {
  zz::ProgramState& program = zz::Program();
  zz::ShowSourcePath("QMX:\\NC");
  zz::ShowOperation(zz::OperationLabel::kTransfer);
  zz::ShowCurrentFile("QMX:\\NC\\P1.NC");
  zz::ShowSize(20480);
  program.progressTotalSize = 200;
  zz::ShowProgress(100);
}

}  // namespace

int main(int argc, char** argv) {
  zz::ProgramState& program = zz::Program();
  program.screenMode = static_cast<zz::ScreenMode>(argc > 1 ? std::atoi(argv[1]) : 1);
  const std::string_view scenario = argc > 2 ? argv[2] : "medium";
  program.backupFileName = "C:\\BACKUP\\B00.BCK";
  if (scenario == "restore") {
    program.runMode = zz::RunMode::kRestore;
    program.options.autoConfirm = true;
  }
  zz::OpenConsole();
  if (scenario == "questions") {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int overwrite = static_cast<int>(zz::AskOverwrite());
    const int confirm = static_cast<int>(zz::AskRestoreConfirmation());
    zz::WriteText(zz::Format("answers=%d,%d\n", overwrite, confirm));
    return 0;
  }
  ShowTransfer();
  if (scenario == "restore") {
    zz::AskRestoreConfirmation();
    zz::ShowProgress(200);
    zz::ShowFinalMessage(false);
    return 0;
  }
  zz::ReportProblem(zz::ProblemKind::kError, zz::Cp437("Datei nicht gefunden"));
  zz::ReportProblem(zz::ProblemKind::kError, zz::Cp437("Datei nicht gefunden"));
  zz::ReportProblem(zz::ProblemKind::kWarning, zz::Cp437("Datei geändert"));
  zz::ContinueAnswer answer = zz::AskForMedium(2);
  if (scenario == "again" && answer == zz::ContinueAnswer::kContinue) {
    answer = zz::AskForMedium(2, zz::MediumAsk::kAgain);
  }
  zz::ShowFinalMessage(false);
  return static_cast<int>(answer);
}
