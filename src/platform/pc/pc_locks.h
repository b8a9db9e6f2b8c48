// The locks of the software PC. Where a thread holds more than one, it takes them in this
// order: `connect` (one host connection opened at a time), a COM slot's own host lock
// (its host calls in program order), `registers` (the UARTs, the 8259 pair, the COM
// slots' links and the processor's interrupt state). No lock is held while a handler
// runs or while a thread waits in the kernel.
#pragma once

#include <condition_variable>
#include <mutex>

namespace zz::pc {

struct PcLocks {
  std::mutex connect;
  std::mutex registers;
  // Notified, with or without `registers` held, at each change under it that a waiting
  // thread watches for: room in a receive buffer, a handler that returned, the flag.
  std::condition_variable changed;
};

}  // namespace zz::pc
