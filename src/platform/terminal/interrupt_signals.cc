/*
 * The first two signals only raise two atomic counters and put a byte into a non-blocking pipe; a
 * waiting thread wakes on the pipe and takes the signals from the counter, one per call. The third
 * ends the process.
 */
#include "platform/terminal/interrupt_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/terminal/tty_mode.h"

namespace zz::terminal {

namespace {

constexpr int kSignalsBeforeGivingUp = 3;

// `pending` falls as signals are taken, `received` never does, so a third signal counts even when
// the first two were taken.
struct SignalState {
  std::atomic<int> pending{0};
  std::atomic<int> received{0};
  std::atomic<int> readFd{-1};
  std::atomic<int> writeFd{-1};
};

SignalState& State() {
  static SignalState state;
  return state;
}

void OnInterruptSignal(int number) {
  SignalState& state = State();
  int saved = errno;
  state.pending.fetch_add(1);
  if (state.received.fetch_add(1) + 1 >= kSignalsBeforeGivingUp) {
    RestoreTtyForExit();
    signal(number, SIG_DFL);
    // The signal is blocked while its own handler runs, so the raised one is delivered on return
    // and ends the process.
    raise(number);
  }
  WakeSignalWaiters();
  errno = saved;
}

}  // namespace

void InstallInterruptSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    SignalState& state = State();
    int fds[2];
    if (pipe(fds) == 0) {
      for (int fd : fds) {
        // The handler must not hang on a full pipe, and draining must stop at an empty one.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      state.readFd.store(fds[0]);
      state.writeFd.store(fds[1]);
    }
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait wakes up and sees the signal
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  });
}

bool TakeInterruptSignal() {
  SignalState& state = State();
  int pending = state.pending.load();
  while (pending > 0) {
    // A failed exchange reloads `pending`: two takers racing for a count of 1 get one true and one
    // false.
    if (state.pending.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

int InterruptSignalsReceived() { return State().received.load(); }

int InterruptSignalFd() { return State().readFd.load(); }

void WakeSignalWaiters() {
  int fd = State().writeFd.load();
  if (fd >= 0) {
    char mark = 1;
    ssize_t ignored = write(fd, &mark, 1);  // a full pipe still leaves it readable
    (void)ignored;
  }
}

void DrainInterruptSignalFd() {
  int fd = State().readFd.load();
  if (fd < 0) return;
  char marks[64];
  while (read(fd, marks, sizeof marks) > 0) {
  }
}

}  // namespace zz::terminal
