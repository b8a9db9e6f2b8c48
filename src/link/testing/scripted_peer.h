// The control's side of the line, played from a script, for tests of the block link and
// telegram layers. The script is a list of steps: bytes the PC must send (`Expect`),
// bytes the control sends (`Send`), pauses before sending, and an overrun of the PC's
// UART. Sends run as soon as the steps before them are done. A PC byte that differs from
// the script is recorded as the failure and the peer falls silent, as a control would
// that lost the thread.
//
// The peer frames blocks with the simulated control's encoder, not with the PC's code, so
// that a misreading of the framing on the PC's side shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "sim/wire_bytes.h"

namespace zz::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string Hex(const Bytes& bytes) {
  std::string out;
  char piece[4];
  for (uint8_t byte : bytes) {
    std::snprintf(piece, sizeof piece, "%s%02X", out.empty() ? "" : " ", byte);
    out += piece;
  }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline const Bytes kWireEnq = {sim::kEnq};
inline const Bytes kWireEot = {sim::kEot};
inline const Bytes kWireNak = {sim::kNak};
inline const Bytes kWireReady = {sim::kDle, sim::kReady};
inline const Bytes kWireBlockOk = {sim::kDle, sim::kReceived};

// Where the peer's bytes go: the PC's receive side, with a delay in ticks.
class PeerTransport {
 public:
  virtual ~PeerTransport() = default;
  virtual void DeliverToPc(const Bytes& bytes, uint32_t delayTicks) = 0;
  virtual void RaiseOverrun() = 0;
};

// What a transport drives: the PC's bytes come in one at a time.
class PeerEnd {
 public:
  virtual ~PeerEnd() = default;
  virtual void Start(PeerTransport& transport) = 0;
  virtual void OnByteFromPc(uint8_t byte, PeerTransport& transport) = 0;
  // True when the peer has nothing more to send on its own.
  virtual bool Idle() const = 0;
};

class ScriptedPeer : public PeerEnd {
 public:
  ScriptedPeer& Send(const Bytes& bytes) { return Add({Step::kSend, bytes, 0}); }
  ScriptedPeer& Expect(const Bytes& bytes) { return Add({Step::kExpect, bytes, 0}); }
  ScriptedPeer& Pause(uint32_t ticks) { return Add({Step::kPause, {}, ticks}); }
  ScriptedPeer& Overrun() { return Add({Step::kOverrun, {}, 0}); }
  // Runs `action` once everything before it has been played, on the thread that plays
  // the script: something that happens at the PC's end at that point of the exchange.
  ScriptedPeer& Then(std::function<void()> action) {
    return Add({Step::kAction, {}, 0, std::move(action)});
  }
  // Bytes sent one at a time, `ticksEach` apart.
  ScriptedPeer& SendSlowly(const Bytes& bytes, uint32_t ticksEach) {
    for (uint8_t byte : bytes) Pause(ticksEach).Send({byte});
    return *this;
  }

  // The control takes a block from the PC: ENQ, DLE '0', the block, DLE '1', EOT.
  ScriptedPeer& AcceptBlock(const Bytes& text) {
    return Expect(kWireEnq).Send(kWireReady).Expect(sim::EncodeBlock(text)).Send(kWireBlockOk)
        .Expect(kWireEot);
  }
  // The control sends a block to the PC.
  ScriptedPeer& SendBlock(const Bytes& text) {
    return Send(kWireEnq).Expect(kWireReady).Send(sim::EncodeBlock(text)).Expect(kWireBlockOk)
        .Send(kWireEot);
  }

  void Start(PeerTransport& transport) override { Run(transport); }

  void OnByteFromPc(uint8_t byte, PeerTransport& transport) override {
    received_.push_back(byte);
    if (!failure_.empty()) return;
    if (next_ >= steps_.size()) {
      Fail("unexpected byte " + Hex({byte}) + " after the end of the script");
      return;
    }
    const Step& step = steps_[next_];
    if (step.bytes[matched_] != byte) {
      Fail("step " + std::to_string(next_) + " expected " + Hex(step.bytes) + ", byte " +
           std::to_string(matched_) + " was " + Hex({byte}));
      return;
    }
    if (++matched_ == step.bytes.size()) {
      matched_ = 0;
      ++next_;
      pendingDelay_ = 0;
      Run(transport);
    }
  }

  bool Idle() const override {
    return !failure_.empty() || next_ >= steps_.size() || steps_[next_].kind == Step::kExpect;
  }

  bool Finished() const { return failure_.empty() && next_ >= steps_.size(); }
  const std::string& Failure() const { return failure_; }
  // Everything the PC sent, for the message of a failed test.
  const Bytes& Received() const { return received_; }
  std::string Describe() const {
    return (failure_.empty() ? std::string("no mismatch") : failure_) + "; at step " +
           std::to_string(next_) + " of " + std::to_string(steps_.size()) + "; PC sent " +
           Hex(received_);
  }

 private:
  struct Step {
    enum Kind { kSend, kExpect, kPause, kOverrun, kAction } kind;
    Bytes bytes;
    uint32_t ticks;
    std::function<void()> action = {};
  };

  ScriptedPeer& Add(Step step) {
    if (step.kind == Step::kExpect && step.bytes.empty()) return *this;
    steps_.push_back(std::move(step));
    return *this;
  }

  void Run(PeerTransport& transport) {
    while (next_ < steps_.size() && steps_[next_].kind != Step::kExpect) {
      const Step& step = steps_[next_++];
      if (step.kind == Step::kSend) transport.DeliverToPc(step.bytes, pendingDelay_);
      if (step.kind == Step::kPause) pendingDelay_ += step.ticks;
      if (step.kind == Step::kOverrun) transport.RaiseOverrun();
      if (step.kind == Step::kAction) step.action();
    }
  }

  void Fail(std::string message) { failure_ = std::move(message); }

  std::vector<Step> steps_;
  size_t next_ = 0;
  size_t matched_ = 0;
  uint32_t pendingDelay_ = 0;
  Bytes received_;
  std::string failure_;
};

}  // namespace zz::testing
