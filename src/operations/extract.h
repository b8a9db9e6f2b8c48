// The extract run: one file out of an archive into the current directory.
#pragma once

#include "operations/run_result.h"

namespace zz {

// kDone after the file was extracted; every failure ends the run through FatalExit.
RunResult ExtractFile();

}  // namespace zz
