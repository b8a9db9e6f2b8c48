// The reconstruct run: rebuilds an archive's list from its directory alone.
#pragma once

namespace zz {

// Rebuilds the list from the archive's directory into the protocol; 0, or FatalExit.
int ReconstructList();

}  // namespace zz
