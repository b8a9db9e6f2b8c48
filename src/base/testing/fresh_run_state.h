// Every one-per-run state starts afresh when this is made and again when it ends. A
// fixture makes it before anything else (its first base or member), so that the reset
// at the end comes after every fake, port and PC of the test is gone.
#pragma once

#include "base/run_state.h"

namespace zz::testing {

class FreshRunState {
 public:
  FreshRunState() { ResetRunStates(); }
  ~FreshRunState() { ResetRunStates(); }
  FreshRunState(const FreshRunState&) = delete;
  FreshRunState& operator=(const FreshRunState&) = delete;
};

}  // namespace zz::testing
