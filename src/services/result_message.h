// What the operator reads for a result: its text, the control's own error text for 255,
// and the number for a code that has no text.
#pragma once

#include <string>

#include "common/result_code.h"

namespace zz {

std::string ResultMessage(ResultCode code);

}  // namespace zz
