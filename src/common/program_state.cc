/*
 * Keeps the one ProgramState that the run's code shares.
 */
#include "common/program_state.h"

#include "base/run_state.h"

namespace zz {

ProgramState& Program() { return OnePerRun<ProgramState>(); }

}  // namespace zz
