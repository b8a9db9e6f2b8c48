// In a test binary the real terminal is never the fallback: a test that forgot to
// install a screen or a key source stops here, saying so, instead of writing to the
// terminal that runs the tests or waiting for its keys. Linked into every binary that
// links this library (see the CMake description).
#include <cstdio>
#include <cstdlib>

#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"

namespace zz::terminal {

namespace {

[[noreturn]] void Refuse(const char* what) {
  std::fprintf(stderr, "test reached the real terminal's %s: install a fake for it first\n",
               what);
  std::abort();
}

Screen& NoRealScreen() { Refuse("screen (ScopedScreen)"); }
KeySource& NoRealKeys() { Refuse("keyboard (ScopedKeySource)"); }

}  // namespace

}  // namespace zz::terminal

extern "C" const bool zz_test_refuses_real_terminal =
    (zz::terminal::ScreenSlot().ReplaceFallback(&zz::terminal::NoRealScreen),
     zz::terminal::KeySourceSlot().ReplaceFallback(&zz::terminal::NoRealKeys), true);
