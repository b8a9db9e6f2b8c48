// The program frame's part of the two exits: what the fatal stop does before it ends
// the run, and the final message of every finished run.
#pragma once

namespace zz {

void InstallExitSteps();

}  // namespace zz
