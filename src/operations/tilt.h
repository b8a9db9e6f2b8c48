// The tilt run: removes one file from an archive, in place, and notes it in its list.
#pragma once

namespace zz {

// Marks the entry named by `Program().fileArgument` deleted and notes it in the archive's .LST:
// 0 marked, 1 no live entry of that name; other failures end through FatalExit.
int TiltFile();

}  // namespace zz
