// Fetching one control file into the open archive (protocol in file_transfer.h).
#pragma once

#include <cstdint>
#include <optional>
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
//   18    the fetch ended, but the bytes (packed: unpacked) do not come to
//         `listedSize`, the size the control's listing gave the file
//   19    the packed stream does not unpack
//   a telegram or link error.
// On every failure but 101 and 111 nothing of the file stays in the archive. A packed
// stream is always unpacked in memory as it arrives; the size is checked only where a
// listing gave one. Text counts each NUL line end as one byte, as the control does.
ResultCode ReceiveControlFile(std::string_view path, TransferKind kind,
                              std::optional<uint32_t> listedSize = std::nullopt);

// The text form: the control's NUL line ends are stored as line feeds.
ResultCode ReceiveControlTextFile(std::string_view path,
                                  std::optional<uint32_t> listedSize = std::nullopt);

}  // namespace zz
