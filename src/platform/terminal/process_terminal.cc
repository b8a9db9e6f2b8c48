// The process's own terminal: the screen on stdout and the keys from stdin are the ones in
// force unless a run or a test installed others.
#include <unistd.h>

#include <cstdio>

#include "platform/terminal/interrupt_signals.h"
#include "platform/terminal/job_control_signals.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_screen.h"

namespace zz::terminal {

namespace {

Screen& ProcessScreen() {
  static TerminalScreen screen(stdout);
  return screen;
}

KeySource& ProcessKeys() {
  // After Ctrl-Z and fg, or a resize, the screen in force draws its window again.
  static TerminalKeys keys((InstallInterruptSignals(), InstallJobControlSignals(), STDIN_FILENO),
                           [] { return TheScreen().Refresh(); });
  return keys;
}

}  // namespace

InstallSlot<Screen>& ScreenSlot() {
  static InstallSlot<Screen> slot(&ProcessScreen);
  return slot;
}

InstallSlot<KeySource>& KeySourceSlot() {
  static InstallSlot<KeySource> slot(&ProcessKeys);
  return slot;
}

}  // namespace zz::terminal
