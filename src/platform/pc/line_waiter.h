// The program's idle call waiting in the kernel for its line's descriptor: bytes that
// come wake the program at once, not by way of the reader thread, which saves a thread
// hand-off on every turnaround of the line. Other threads end the wait with Nudge.
#pragma once

#include <cstdint>

namespace zz::pc {

class LineWaiter {
 public:
  enum class Woke { kReadable, kNudged, kTimeout };

  LineWaiter();
  ~LineWaiter();
  LineWaiter(const LineWaiter&) = delete;
  LineWaiter& operator=(const LineWaiter&) = delete;

  // False when the system gave no means to nudge: callers wait as before.
  bool ok() const { return event_ >= 0; }
  // Waits until `descriptor` is readable, a nudge, or `timeout` nanoseconds.
  Woke Wait(int descriptor, int64_t timeout);
  // Ends a wait under way, or the next one; from any thread.
  void Nudge();

 private:
  int event_ = -1;
};

}  // namespace zz::pc
