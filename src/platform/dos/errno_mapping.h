// The one place where host error numbers become DOS file-service errors.
#pragma once

#include "platform/dos/dos_files.h"

namespace zz::dos {

Error ErrorFromErrno(int hostErrno);

}  // namespace zz::dos
