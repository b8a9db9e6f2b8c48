#include "platform/terminal/keys.h"

#include <unistd.h>

#include "platform/terminal/interrupt_signals.h"
#include "platform/terminal/job_control_signals.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal_keys.h"

namespace zz::terminal {

namespace {

KeySource& ProcessKeys() {
  // After Ctrl-Z and fg, or a resize, the screen in force draws its window again.
  static TerminalKeys keys((InstallInterruptSignals(), InstallJobControlSignals(), STDIN_FILENO),
                           [] { return TheScreen().Refresh(); });
  return keys;
}

}  // namespace

InstallSlot<KeySource>& KeySourceSlot() {
  static InstallSlot<KeySource> slot(&ProcessKeys);
  return slot;
}

}  // namespace zz::terminal
