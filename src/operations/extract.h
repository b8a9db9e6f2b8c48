// The extract run: one file out of an archive into the current directory.
#pragma once

namespace zz {

// 0 after the file was extracted; every failure ends the run through FatalExit.
int ExtractFile();

}  // namespace zz
