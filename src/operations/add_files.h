// The add run: PC files named in an add list go into a new or existing archive.
#pragma once

#include "operations/run_result.h"

namespace zz {

// kDone; kFailed only after a fatal stop was started. The frame ignores the result.
RunResult RunAddFiles();

}  // namespace zz
