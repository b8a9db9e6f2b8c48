// Runs a piece of a test in a child process, for faults that end the process (see
// FaultInjectingFileSystem::StopAtWrite): the parent then looks at what the child left
// on the disk.
#pragma once

#include <functional>

namespace zz::dos {

// Runs `body` in a forked child and returns the child's exit code: 0 when `body`
// returned, 1 when it threw, or the code it ended with; -1 when no child could run.
int RunInChildProcess(const std::function<void()>& body);

}  // namespace zz::dos
