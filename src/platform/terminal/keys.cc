#include "platform/terminal/keys.h"

#include <unistd.h>

#include <atomic>

#include "platform/terminal/interrupt_signals.h"
#include "platform/terminal/terminal_keys.h"

namespace zz::terminal {

namespace {

std::atomic<KeySource*>& Replacement() {
  static std::atomic<KeySource*> replacement{nullptr};
  return replacement;
}

KeySource& ProcessKeys() {
  static TerminalKeys keys((InstallInterruptSignals(), STDIN_FILENO));
  return keys;
}

}  // namespace

KeySource& Keys() {
  KeySource* replacement = Replacement().load();
  return replacement != nullptr ? *replacement : ProcessKeys();
}

ScopedKeySource::ScopedKeySource(KeySource& replacement)
    : previous_(Replacement().exchange(&replacement)) {}

ScopedKeySource::~ScopedKeySource() { Replacement().store(previous_); }

}  // namespace zz::terminal
