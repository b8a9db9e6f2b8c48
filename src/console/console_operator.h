// The operator of the archive and its files, on the console: the medium prompt, the
// problem report and the screen.
#pragma once

#include "pcfiles/archive_operator.h"

namespace zz {

class ConsoleOperator final : public ArchiveOperator {
 public:
  MediumAnswer AskForMedium(unsigned number, MediumRequest request) override;
  void ReportError(std::string_view text) override;
  void ShowLine(std::string_view text) override;
};

// The console has no state of its own here: one operator serves the whole run.
ArchiveOperator& TheConsoleOperator();

}  // namespace zz
