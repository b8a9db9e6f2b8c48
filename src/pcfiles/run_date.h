// The date text of the list file's [DATE] section and of the add and tilt comments:
// "Mon Jun 12 14:03:22 2000" followed by a line break of its own (25 characters), so
// that "\n" + RunDateText() under "[DATE]" leaves an empty line before the next piece.
#pragma once

#include <string>

#include "platform/dos/dos_files.h"

namespace zz {

std::string DateText(const dos::LocalTime& time);

// The date text of `dos::Files().Now()`.
std::string RunDateText();

}  // namespace zz
