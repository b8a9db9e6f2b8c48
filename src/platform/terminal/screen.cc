/*
 * Provides the screen slot, whose default is a terminal screen on stdout, built when first asked
 * for.
 */
#include "platform/terminal/screen.h"

#include <cstdio>

#include "platform/terminal/terminal_screen.h"

namespace zz::terminal {

namespace {

Screen& ProcessScreen() {
  static TerminalScreen screen(stdout);
  return screen;
}

}  // namespace

InstallSlot<Screen>& ScreenSlot() {
  static InstallSlot<Screen> slot(&ProcessScreen);
  return slot;
}

}  // namespace zz::terminal
