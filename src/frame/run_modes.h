// The run of the selected mode, from the connection to the normal exit.
#pragma once

namespace zz {

// Runs the mode that the command line selected and ends through `FinishAndExit`.
[[noreturn]] void RunSelectedMode();

}  // namespace zz
