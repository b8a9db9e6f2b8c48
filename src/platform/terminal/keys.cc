/*
 * Provides the key source slot, whose default reads standard input.
 */
#include "platform/terminal/keys.h"

#include <unistd.h>

#include "platform/terminal/interrupt_signals.h"
#include "platform/terminal/terminal_keys.h"

namespace zz::terminal {

namespace {

KeySource& ProcessKeys() {
  // The comma operator installs the handlers before the constructor sees the descriptor.
  static TerminalKeys keys((InstallInterruptSignals(), STDIN_FILENO));
  return keys;
}

}  // namespace

InstallSlot<KeySource>& KeySourceSlot() {
  static InstallSlot<KeySource> slot(&ProcessKeys);
  return slot;
}

}  // namespace zz::terminal
