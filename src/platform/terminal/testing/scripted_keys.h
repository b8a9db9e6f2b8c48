// A key source for tests: hands out the keys it was given, then reports the end of
// input. `Poll` sees the same keys.
#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/terminal/keys.h"

namespace zz::terminal {

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::initializer_list<KeyCode> keys) : keys_(keys) {}
  // One key per byte, as a piped stdin gives them.
  explicit ScriptedKeys(std::string_view bytes);

  std::optional<KeyCode> Poll() override { return Next(); }
  std::optional<KeyCode> Wait() override { return Next(); }

  void Add(KeyCode key) { keys_.push_back(key); }
  // A stop signal: it arrives as Escape, after the keys already given.
  void AddStopSignal() {
    stopSignalled_ = true;
    keys_.push_back(kEscapeKey);
  }
  bool StopSignalled() const override { return stopSignalled_; }
  // Piped keys are kept, as the real source keeps them; only counted.
  void DiscardTypedAhead() override { ++discards_; }
  int Discards() const { return discards_; }
  size_t Remaining() const { return keys_.size(); }
  int ReadsAfterEnd() const { return readsAfterEnd_; }

 private:
  std::optional<KeyCode> Next();

  std::deque<KeyCode> keys_;
  int readsAfterEnd_ = 0;
  bool stopSignalled_ = false;
  int discards_ = 0;
};

}  // namespace zz::terminal
