// The add run: PC files named in an add list go into a new or existing archive.
#pragma once

namespace zz {

// 0 done; 1 only after a fatal stop was started. The frame ignores the result.
int RunAddFiles();

}  // namespace zz
