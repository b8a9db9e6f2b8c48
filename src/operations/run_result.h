// What the driver of a run came to. The frame finishes a run with its protocol only
// after kDone; a driver that cannot go on ends the run through FatalExit, or reports
// why and returns kFailed.
#pragma once

namespace zz {

enum class RunResult { kDone = 0, kFailed = 1 };

}  // namespace zz
