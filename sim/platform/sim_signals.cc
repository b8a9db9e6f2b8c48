/*
 * Turns blocked signals into flags: they wait on a descriptor until Take drains it and sets stop_
 * or powerCycle_, so a signal shows in the flags only after a Take.
 */
#include "sim/platform/sim_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zz::sim {

SimSignals::SimSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  signal(SIGPIPE, SIG_IGN);  // a far end gone shows as a failed write instead
  fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

SimSignals::~SimSignals() {
  if (fd_ >= 0) close(fd_);
}

bool SimSignals::Take() {
  bool any = false;
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    any = true;
    if (info.ssi_signo == SIGUSR1) {
      powerCycle_ = true;
    } else {
      stop_ = true;
    }
  }
  return any;
}

// Several SIGUSR1 before this call count as one power cycle; stop_, by contrast, is never cleared.
bool SimSignals::TakePowerCycle() {
  const bool pending = powerCycle_;
  powerCycle_ = false;
  return pending;
}

}  // namespace zz::sim
