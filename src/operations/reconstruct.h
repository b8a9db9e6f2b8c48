// The offline runs on an archive alone: rebuild its list, tilt (remove) one file.
#pragma once

namespace zz {

// Rebuilds the list from the archive's directory into the protocol; 0, or FatalExit.
int ReconstructList();

// Marks the entry named by `Program().fileArgument` deleted and notes it in the archive's .LST:
// 0 marked, 1 no live entry of that name; other failures end through FatalExit.
int TiltFile();

}  // namespace zz
