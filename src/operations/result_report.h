// A failed result reported as an error: what the operator reads for its code (the
// control's own text for an error text it sent, the number for a code without a text),
// with the path it concerns.
#pragma once

#include <string_view>

#include "common/result_code.h"

namespace zz {

void ReportResult(ResultCode code, std::string_view path = {});

}  // namespace zz
