// The operator of the archive tests: answers each medium prompt with the next keys of the
// run's key source as an operator at the console would (W goes on, A or Escape aborts,
// any other key asks again, no key left aborts), records what it was asked and told,
// and shows its lines on the run's screen.
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pcfiles/archive_operator.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

namespace zz::testing {

class KeyedOperator final : public ArchiveOperator {
 public:
  MediumAnswer AskForMedium(unsigned number, MediumRequest request) override {
    asked_.emplace_back(number, request);
    for (;;) {
      const std::optional<terminal::KeyCode> key = terminal::Keys().Wait();
      if (!key || *key == terminal::kEscapeKey) return MediumAnswer::kAborted;
      const int letter = std::toupper(terminal::KeyChar(*key));
      if (letter == 'W') return MediumAnswer::kInserted;
      if (letter == 'A') return MediumAnswer::kAborted;
    }
  }
  void ReportError(std::string_view text) override { errors_.emplace_back(text); }
  void ShowLine(std::string_view text) override { terminal::TheScreen().Write(text); }

  // The media asked for, in order.
  const std::vector<std::pair<unsigned, MediumRequest>>& Asked() const { return asked_; }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  std::vector<std::pair<unsigned, MediumRequest>> asked_;
  std::vector<std::string> errors_;
};

}  // namespace zz::testing
