// An advisory lock on a host file, held on a descriptor of its own, so that closing and
// reopening the file's streams leaves it held.
#pragma once

#include <memory>

#include "platform/dos/dos_files.h"

namespace zz::dos {

// Takes `fd`, a descriptor of the file opened for the lock alone, and locks it without
// waiting: `lock` holds it (and the descriptor) on success; kHeldElsewhere when another
// process holds a lock that conflicts; kLocked with no lock where the host cannot lock.
LockResult LockHostFile(int fd, LockKind kind, std::unique_ptr<FileLock>& lock);

}  // namespace zz::dos
