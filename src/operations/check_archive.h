// The check run: an archive read through on its own, without a line, and its list
// compared with it. It writes nothing but its protocol.
#pragma once

#include "operations/run_result.h"

namespace zz {

// kDone after every medium was read (problems are reported and counted); an archive
// that cannot be read at all, or a stop by the operator, ends the run through FatalExit.
RunResult CheckArchive();

}  // namespace zz
