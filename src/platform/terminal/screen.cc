#include "platform/terminal/screen.h"

#include <atomic>
#include <cstdio>

#include "platform/terminal/terminal_screen.h"

namespace zz::terminal {

namespace {

std::atomic<Screen*>& Replacement() {
  static std::atomic<Screen*> replacement{nullptr};
  return replacement;
}

Screen& ProcessScreen() {
  static TerminalScreen screen(stdout);
  return screen;
}

}  // namespace

Screen& TheScreen() {
  Screen* replacement = Replacement().load();
  return replacement != nullptr ? *replacement : ProcessScreen();
}

ScopedScreen::ScopedScreen(Screen& replacement)
    : previous_(Replacement().exchange(&replacement)) {}

ScopedScreen::~ScopedScreen() { Replacement().store(previous_); }

}  // namespace zz::terminal
