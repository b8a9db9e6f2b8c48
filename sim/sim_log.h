// What the simulated control reports about its work: every telegram both ways, and
// notes on connections, resets and injected faults.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zz::sim {

class SimLog {
 public:
  virtual ~SimLog() = default;
  virtual void Telegram(bool fromPc, std::span<const uint8_t> text) = 0;
  virtual void Note(std::string_view what) = 0;
  // Writes out what a log that holds its telegram lines back (see TextLog) holds.
  virtual void Flush() {}
};

class NullLog final : public SimLog {
 public:
  void Telegram(bool, std::span<const uint8_t>) override {}
  void Note(std::string_view) override {}
};

}  // namespace zz::sim
