// A line for tests: the PC's bytes are given up front and come in order; a read with
// nothing left times out at once (the clock jumps by the time-out), and the end of the
// script can be made to read as the PC going away. Records what the control wrote
// (header only, included by *_test.cc alone).
#pragma once

#include <deque>

#include "sim/control_line.h"
#include "sim/wire_bytes.h"

namespace zz::sim::testing {

class ScriptedLine final : public ControlLine {
 public:
  explicit ScriptedLine(Bytes fromPc = {}, uint32_t pcRate = 0)
      : pending_(fromPc.begin(), fromPc.end()), pcRate_(pcRate) {}

  void Add(const Bytes& more) { pending_.insert(pending_.end(), more.begin(), more.end()); }
  // After the script, one read times out and the next ones give kClosed.
  void CloseAtEnd() { closeAtEnd_ = true; }
  void SetPcRate(uint32_t rate) { pcRate_ = rate; }

  Read ReadByte(Micros timeout) override {
    if (pending_.empty()) {
      if (closeAtEnd_ && timedOutAtEnd_) return {Status::kClosed};
      timedOutAtEnd_ = true;
      now_ += timeout;
      return {Status::kTimeout};
    }
    now_ += 10;
    const uint8_t byte = pending_.front();
    pending_.pop_front();
    return {Status::kByte, byte};
  }
  bool Write(std::span<const uint8_t> bytes) override {
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    return true;
  }
  uint32_t PcRate() override { return pcRate_; }
  Micros Now() override { return now_; }
  bool SleepUntil(Micros time) override {
    if (time > now_) now_ = time;
    return true;
  }

  const Bytes& written() const { return written_; }
  size_t unread() const { return pending_.size(); }

 private:
  std::deque<uint8_t> pending_;
  uint32_t pcRate_;
  bool closeAtEnd_ = false;
  bool timedOutAtEnd_ = false;
  Micros now_ = 0;
  Bytes written_;
};

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The PC's side of sending `text`: ENQ, the block, EOT after the acknowledgement.
inline Bytes PcSends(const Bytes& text) { return Concat({{kEnq}, EncodeBlock(text), {kEot}}); }

}  // namespace zz::sim::testing
