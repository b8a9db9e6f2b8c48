// What the control's listing says of one file now, for telling a file that changed on
// the control from one that a transfer fault cut short.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/result_code.h"

namespace zz {

// Changes to the directory of the full control path `path` and reads its listing.
// 0 with `size` set; 32 ("Datei nicht vorhanden") when the listing has no such file;
// or the failure of the change or the listing. The control's current directory is
// then that of `path`.
ResultCode ListedFileSize(std::string_view path, uint32_t& size);

}  // namespace zz
