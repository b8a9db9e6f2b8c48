// The reconstruct run: rebuilds an archive's list from its directory alone.
#pragma once

#include "operations/run_result.h"

namespace zz {

// Rebuilds the list from the archive's directory into the protocol: kDone, or FatalExit.
RunResult ReconstructList();

}  // namespace zz
