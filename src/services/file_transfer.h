// Moving one file between the control and the open archive.
//
//   fetch  PC R_FL -> control S_FL -> PC T_OK -> control S_FL ... -> PC T_OK -> control T_FD
//   send   PC C_FL -> control T_OK -> PC S_FL -> control T_OK ... -> PC T_FD (unanswered)
//
//   R_FL, C_FL  the code, the control path (at most 79 characters, case kept), NUL,
//               and a kind byte for binary (1) and packed (2) transfers; text has none
//   S_FL        the code and data: text lines each ended by a NUL instead of a line
//               feed, the file's bytes, or an HC01 stream made (or unpacked) by the
//               control
//   T_BD        either side breaks off: "T_BD", 0x01, error number
//
// An empty file is answered by T_FD at once. The fetch (control_file_fetch.h) and the
// send (control_file_send.h) share the kinds and the progress report below.
#pragma once

#include <cstdint>

namespace zz {

// How a file is saved, as the classification decides and the kind byte carries it.
enum class TransferKind : int {
  kUnsupported = -1,
  kText = 0,
  kBinary = 1,
  kPacked = 2,
  kSkip = 4,
};

// After every data block: shows the run's progress with `bytesOfFile` of the current
// file so far; true when the operator pressed Escape.
bool TransferProgress(uint32_t bytesOfFile);

}  // namespace zz
