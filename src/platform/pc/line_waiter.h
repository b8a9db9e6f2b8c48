// The program's idle call waiting in the kernel on its lines' descriptors: bytes that
// come wake the program itself, and it takes them on its own thread, so that a line
// that brings one byte per read costs one wake-up per read and no thread hand-off.
// Other threads (a connection with a reader thread of its own, the shutdown) end the
// wait with Nudge.
#pragma once

#include <cstdint>
#include <cstddef>
#include <span>

namespace zz::pc {

class LineWaiter {
 public:
  LineWaiter();
  ~LineWaiter();
  LineWaiter(const LineWaiter&) = delete;
  LineWaiter& operator=(const LineWaiter&) = delete;

  // False when the system gave no means to nudge: callers wait as before.
  bool ok() const { return event_ >= 0; }
  static constexpr size_t kMostLines = 4;
  // Waits until one of `descriptors` (at most kMostLines) polls readable or hung up, a
  // nudge, or `timeout` nanoseconds; gives the descriptors that are ready as bits by
  // their index (none after a nudge or the time-out).
  uint32_t Wait(std::span<const int> descriptors, int64_t timeout);
  // Ends a wait under way, or the next one; from any thread.
  void Nudge();

 private:
  int event_ = -1;
};

}  // namespace zz::pc
