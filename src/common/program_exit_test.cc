/*
 * Checks the process status chosen for each mix of exit code, errors, abort and refusal, and the
 * choice of style from the setting. Both functions work on their arguments alone, so no handlers
 * are installed.
 */
#include "common/program_exit.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

TEST(ExitStatus, ClassicKeepsTheRunsCodeAndStrictTellsErrorsAbortsAndRefusals) {
  struct Case {
    ProgramExit exit;
    uint16_t errors;
    bool aborted;
    int classic;
    int strict;
  };
  const Case cases[] = {
      {{0}, 0, false, 0, 0},
      {{0}, 3, false, 0, 4},
      {{0}, 0, true, 0, 5},
      {{0}, 2, true, 0, 5},        // an aborted run counts as aborted, whatever it met
      {{0, true}, 0, false, 0, 5},  // the overwrite question answered with no
      {{1}, 0, false, 1, 1},
      {{2}, 1, true, 2, 2},        // a fatal stop keeps its own code
      {{3}, 1, false, 3, 3},
  };
  // Each row runs under both styles; a nonzero code must come out the same from both.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.exit.exitCode << " errors " << c.errors
                                    << " aborted " << c.aborted << " refused " << c.exit.refused);
    EXPECT_EQ(ExitStatus(c.exit, ExitStatusStyle::kClassic, c.errors, c.aborted), c.classic);
    EXPECT_EQ(ExitStatus(c.exit, ExitStatusStyle::kStrict, c.errors, c.aborted), c.strict);
  }
}

TEST(ExitStatus, OnlyTheWordStrictChoosesTheStrictStatus) {
  EXPECT_EQ(ExitStatusStyleFromSetting("strict"), ExitStatusStyle::kStrict);
  // "STRICT " differs in case and by a trailing blank: the comparison neither folds nor trims.
  for (const char* other : {"", "classic", "STRICT ", "1"}) {
    EXPECT_EQ(ExitStatusStyleFromSetting(other), ExitStatusStyle::kClassic) << other;
  }
  // Null must give the classic style without being read as text.
  EXPECT_EQ(ExitStatusStyleFromSetting(nullptr), ExitStatusStyle::kClassic);
}

}  // namespace
}  // namespace zz
