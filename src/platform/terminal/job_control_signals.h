// Ctrl-Z, fg and a resized terminal. SIGTSTP gives the user's terminal mode back (and
// parks the cursor below the status window) before the process stops; SIGCONT and
// SIGWINCH are only counted and wake the key source, so the program's own thread puts
// its terminal mode back and redraws, never a signal handler in the middle of a write.
#pragma once

namespace zz::terminal {

// Installs the handlers, once per process.
void InstallJobControlSignals();

// How often the process was continued after a stop, and how often the terminal was
// resized; a reader compares with the counts it saw last.
unsigned ContinuedCount();
unsigned ResizedCount();

// The screen row (1-based) the cursor goes to before the process stops, so that the
// shell's messages start below the status window; 0 leaves the cursor where it is.
void SetStopCursorRow(int row);

}  // namespace zz::terminal
