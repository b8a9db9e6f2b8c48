/*
 * Connects the archive's operator interface to the console's free functions, translating the
 * medium request and its answer between the two sets of enums.
 */
#include "console/console_operator.h"

#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/status_display.h"

namespace zz {

MediumAnswer ConsoleOperator::AskForMedium(unsigned number, MediumRequest request) {
  const MediumAsk ask = request == MediumRequest::kAgain ? MediumAsk::kAgain : MediumAsk::kFirst;
  // The qualifier is needed: inside the class the member's name hides the free function. Anything
  // but kContinue counts as aborted.
  return zz::AskForMedium(number, ask) == ContinueAnswer::kContinue ? MediumAnswer::kInserted
                                                                     : MediumAnswer::kAborted;
}

void ConsoleOperator::ReportError(std::string_view text) {
  ReportProblem(ProblemKind::kError, text);
}

void ConsoleOperator::ShowLine(std::string_view text) { WriteText(text); }

ArchiveOperator& TheConsoleOperator() {
  static ConsoleOperator console;
  return console;
}

}  // namespace zz
