// The texts of the result codes shared by the whole program: link failures (1..17),
// telegram failures (20..24), the control's error numbers (30 and above), which the
// program also uses itself (101, 111).
#pragma once

#include <string_view>

#include "common/result_code.h"

namespace zz {

// The code's text in code page 437; empty for a code without one (0, the gaps, 200
// and above, and 255, whose text is the last error text the control sent).
std::string_view ResultText(ResultCode code);

}  // namespace zz
