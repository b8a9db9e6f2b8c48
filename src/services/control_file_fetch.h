// Fetching one control file into a destination: the open archive for a backup
// (protocol in file_transfer.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result_code.h"
#include "services/fetch_destination.h"
#include "services/file_transfer.h"

namespace zz {

// Fetches `path` with `kind` (text, binary or packed; text goes to
// ReceiveControlTextFile) into `destination` and finishes it there. Results:
//   0     stored
//   101   the archive took no more: the operator refused the next medium, a write
//         failed (the file's partial data are then cut off the archive), or no memory
//         for the entry. The control is told with T_BD, as it is for any other code
//         the destination's Take gives.
//   111   Escape; told the same way.
//   18    the fetch ended, but the bytes (packed: unpacked) do not come to
//         `listedSize`, the size the control's listing gave the file
//   19    the packed stream does not unpack
//   a telegram or link error.
// On every failure but Take's and 111 nothing of the file stays in the destination.
// A packed stream is always unpacked in memory as it arrives; the size is checked only where a
// listing gave one. Text counts each NUL line end as one byte, as the control does.
ResultCode ReceiveControlFile(FetchDestination& destination, std::string_view path,
                              TransferKind kind,
                              std::optional<uint32_t> listedSize = std::nullopt);

// The text form: the control's NUL line ends are stored as line feeds.
ResultCode ReceiveControlTextFile(FetchDestination& destination, std::string_view path,
                                  std::optional<uint32_t> listedSize = std::nullopt);

}  // namespace zz
