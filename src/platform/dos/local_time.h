// The host's local date and time as DOS gives them.
#pragma once

#include "platform/dos/dos_files.h"

namespace zz::dos {

LocalTime HostLocalTime();

}  // namespace zz::dos
