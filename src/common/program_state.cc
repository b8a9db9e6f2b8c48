#include "common/program_state.h"

namespace zz {

namespace {
ProgramState& Instance() {
  static ProgramState state;
  return state;
}
}  // namespace

ProgramState& Program() { return Instance(); }

void ResetProgramState() { Instance() = ProgramState{}; }

}  // namespace zz
