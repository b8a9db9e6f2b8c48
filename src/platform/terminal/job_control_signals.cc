/*
 * Ctrl-Z is dealt with inside its handler, which restores the terminal, stops the process by the
 * default action and installs itself again once the process continues. Continue and resize signals
 * only advance counters and write to the pipe of the interrupt signals, so a waiter wakes and can
 * compare the counts.
 */
#include "platform/terminal/job_control_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/terminal/interrupt_signals.h"
#include "platform/terminal/tty_mode.h"

namespace zz::terminal {

namespace {

struct JobControlState {
  std::atomic<unsigned> continued{0};
  std::atomic<unsigned> resized{0};
  std::atomic<int> stopCursorRow{0};
};

JobControlState& State() {
  static JobControlState state;
  return state;
}

// Writes "ESC [ row ; 1 H" and a colour reset without the allocator.
void ParkCursor(int row) {
  // Row 12 gives the reset and ESC [12;1H, 11 bytes in all; row 0 gives the reset alone.
  char text[32] = "\x1b[0m";
  size_t length = 4;
  if (row > 0 && row < 10000) {
    char digits[8];
    size_t count = 0;
    // Digits come out lowest first, 2 then 1 for row 12, and are copied backwards below.
    for (int value = row; value > 0; value /= 10) digits[count++] = static_cast<char>('0' + value % 10);
    text[length++] = '\x1b';
    text[length++] = '[';
    while (count > 0) text[length++] = digits[--count];
    text[length++] = ';';
    text[length++] = '1';
    text[length++] = 'H';
  }
  ssize_t ignored = write(STDOUT_FILENO, text, length);
  (void)ignored;
}

void InstallStopHandler();

void OnStop(int) {
  const int saved = errno;
  // The sequences go only to a terminal: an output redirected to a file keeps its text.
  if (RestoreTtyForStop() && isatty(STDOUT_FILENO)) ParkCursor(State().stopCursorRow.load());
  // Stop as the default action would, then take the next Ctrl-Z again.
  signal(SIGTSTP, SIG_DFL);
  // SIGTSTP is blocked while its handler runs. Without unblocking it, the raised signal would wait
  // for the return and meet this handler again, not the default action that stops the process.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  InstallStopHandler();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  State().continued.fetch_add(1);
  WakeSignalWaiters();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  State().resized.fetch_add(1);
  WakeSignalWaiters();
  errno = saved;
}

void Install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Restartable calls resume after these signals; the byte in the pipe does the waking.
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

void InstallStopHandler() { Install(SIGTSTP, OnStop); }

}  // namespace

void InstallJobControlSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    InstallInterruptSignals();  // the wake-up pipe
    InstallStopHandler();
    Install(SIGCONT, OnContinue);
    Install(SIGWINCH, OnResize);
  });
}

unsigned ContinuedCount() { return State().continued.load(); }
unsigned ResizedCount() { return State().resized.load(); }

void SetStopCursorRow(int row) { State().stopCursorRow.store(row); }

}  // namespace zz::terminal
