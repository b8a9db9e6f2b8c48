// SIGINT, SIGTERM and SIGHUP as the Escape key: the handler only counts them, so the
// program stops through its own Escape paths (archive closed, protocol written). One
// signal is enough for that; the third of a run means the operator wants out whatever
// the program is doing (waiting at a prompt, or no longer listening): the terminal mode
// is restored and the signal ends the process as it normally would.
#pragma once

namespace zz::terminal {

// Installs the handlers, once per process.
void InstallInterruptSignals();

// Takes one counted signal; false when none is pending.
bool TakeInterruptSignal();
// How many signals the process has had, taken or not.
int InterruptSignalsReceived();

// Becomes readable when a signal arrives, for waiting on keys and signals together;
// -1 before the handlers are installed. The count is the truth: a waiter drains the
// descriptor, then checks `TakeInterruptSignal`, then waits.
int InterruptSignalFd();
void DrainInterruptSignalFd();
// Makes the descriptor readable, for other signals that a waiter must see (Ctrl-Z, fg,
// a resize). Async-signal-safe.
void WakeSignalWaiters();

}  // namespace zz::terminal
