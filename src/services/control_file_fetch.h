// Fetching one control file into the open archive (protocol in file_transfer.h).
#pragma once

#include <string_view>

#include "common/result_code.h"
#include "services/file_transfer.h"

namespace zz {

// Fetches `path` with `kind` (text, binary or packed; text goes to
// ReceiveControlTextFile) into the archive and adds its entry. Results:
//   0     stored
//   101   the archive took no more: the operator refused the next medium, a write
//         failed (the file's partial data are then cut off the archive), or no memory
//         for the entry. The control is told with T_BD.
//   111   Escape; told the same way.
//   a telegram or link error: the file's partial data are cut off the archive.
ResultCode ReceiveControlFile(std::string_view path, TransferKind kind);

// The text form: the control's NUL line ends are stored as line feeds.
ResultCode ReceiveControlTextFile(std::string_view path);

}  // namespace zz
