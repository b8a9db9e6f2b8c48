// The signals qmxsim answers: SIGINT and SIGTERM end it, SIGUSR1 is a power cycle of
// the control. They are taken through a descriptor that every wait polls, so a signal
// ends any wait at once and nothing runs in a signal handler.
#pragma once

namespace zz::sim {

class SimSignals {
 public:
  // Blocks the signals in the calling thread (call it before any other thread starts)
  // and opens the descriptor. ok() is false when that failed.
  SimSignals();
  ~SimSignals();
  SimSignals(const SimSignals&) = delete;
  SimSignals& operator=(const SimSignals&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Reads what arrived; true when something did.
  bool Take();
  bool StopRequested() const { return stop_; }
  bool PowerCyclePending() const { return powerCycle_; }
  // True once per power cycle asked for.
  bool TakePowerCycle();

 private:
  int fd_ = -1;
  bool stop_ = false;
  bool powerCycle_ = false;
};

}  // namespace zz::sim
