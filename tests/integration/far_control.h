// The control at the far end of a real host line, played by hand on the master of a
// pseudo-terminal: it reads the PC's raw bytes and answers them as the control's block
// protocol wants (ENQ / DLE '0', DLE STX text DLE ETX check, DLE '1', EOT). Written
// from the protocol alone, with none of the PC side's code (its blocks are framed by the
// simulated control's encoder), so that a fault shared by both sides cannot hide
// (header only, included by *_test.cc alone).
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/hostport/testing/pty_pair.h"
#include "platform/terminal/keys.h"
#include "sim/wire_bytes.h"

namespace zz::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The baud rate of a termios speed code; 0 for codes outside the standard rates.
inline uint32_t BaudOf(speed_t speed) {
  static constexpr std::pair<speed_t, uint32_t> kRates[] = {
      {B110, 110},     {B150, 150},     {B300, 300},     {B600, 600},
      {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
      {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
  for (auto [code, rate] : kRates) {
    if (code == speed) return rate;
  }
  return 0;
}

// The rate the line of the pty stands at, as a device would run it.
inline uint32_t LineBaud(const hostport::testing::PtyPair& pty) {
  termios t = pty.SlaveTermios();
  return BaudOf(cfgetospeed(&t));
}

// Waits until the pty's line runs at `baud` (a network server applies a new rate a
// little after the request).
inline bool WaitForLineBaud(const hostport::testing::PtyPair& pty, uint32_t baud) {
  for (int i = 0; i < 5000; ++i) {
    if (LineBaud(pty) == baud) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Plays a script of control steps on its own thread. Every wait for the PC is bounded:
// a PC that falls silent or says something unexpected stops the script with a message.
class FarControl {
 public:
  using Script = std::function<void(FarControl&)>;
  static constexpr std::chrono::milliseconds kPatience{5000};

  explicit FarControl(hostport::testing::PtyPair& pty) : pty_(pty) {}
  ~FarControl() { Finish(); }
  FarControl(const FarControl&) = delete;
  FarControl& operator=(const FarControl&) = delete;

  void Play(Script script) {
    thread_ = std::thread([this, script = std::move(script)] {
      try {
        script(*this);
      } catch (const Stopped&) {
      }
      ended_.store(true);
    });
  }
  // Waits for the script's end: what stopped it, or empty when it ran through. The
  // other accessors may be used once this returned.
  std::string Finish() {
    if (thread_.joinable()) thread_.join();
    return failure_;
  }
  // True once the script ended, in any way (any thread may ask).
  bool Ended() const { return ended_.load(); }

  // Everything the PC sent and everything the control sent, in order.
  const Bytes& FromPc() const { return fromPc_; }
  const Bytes& ToPc() const { return toPc_; }
  // The line's rate at each probe (ENQ) seen by AnswerProbeAt.
  const std::vector<uint32_t>& ProbeRates() const { return probeRates_; }

  // --- Steps, called by the script on the control's thread. ---

  // The rate search: ENQs at other rates go unanswered, the first at `baud` gets
  // DLE '0'.
  void AnswerProbeAt(uint32_t baud) {
    for (;;) {
      Expect(sim::kEnq, "a probing ENQ");
      const uint32_t rate = LineBaud(pty_);
      probeRates_.push_back(rate);
      if (rate == baud) {
        Send({sim::kDle, sim::kReady});
        return;
      }
    }
  }

  // The PC sends a block: answers its ENQ, takes the text, checks it, acknowledges it
  // and takes the EOT. Returns the text.
  Bytes ReceiveBlock() {
    Expect(sim::kEnq, "the ENQ of a block");
    Send({sim::kDle, sim::kReady});
    Expect(sim::kDle, "DLE STX");
    Expect(sim::kStx, "DLE STX");
    Bytes text;
    for (;;) {
      uint8_t byte = Next("the text");
      if (byte == sim::kDle) {
        byte = Next("the byte after a DLE");
        if (byte == sim::kEtx) break;
        if (byte != sim::kDle) Stop("DLE " + Hex(byte) + " inside the text");
      }
      text.push_back(byte);
    }
    const uint8_t check = sim::BlockCheck(text);
    const uint8_t sent = Next("the check byte");
    if (sent != check) Stop("check byte " + Hex(sent) + ", the text gives " + Hex(check));
    Send({sim::kDle, sim::kReceived});
    Expect(sim::kEot, "the EOT");
    return text;
  }

  // The control sends a block: ENQ, waits for DLE '0', the block, waits for DLE '1', EOT.
  void SendBlock(const Bytes& text) {
    Send({sim::kEnq});
    Expect(sim::kDle, "DLE '0'");
    Expect(sim::kReady, "DLE '0'");
    Send(sim::EncodeBlock(text));
    Expect(sim::kDle, "DLE '1'");
    Expect(sim::kReceived, "DLE '1'");
    Send({sim::kEot});
  }

  // One request of the PC that must be `request`, answered by `answer`.
  void Exchange(const Bytes& request, const Bytes& answer) {
    const Bytes got = ReceiveBlock();
    if (got != request) Stop("the request was " + Printable(got));
    SendBlock(answer);
  }

 private:
  struct Stopped {};

  [[noreturn]] void Stop(const std::string& why) {
    failure_ = why;
    throw Stopped{};
  }

  uint8_t Next(const char* awaited) {
    if (pending_.empty()) {
      Bytes bytes = pty_.ReadMaster(1, kPatience);
      if (bytes.empty()) Stop(std::string("nothing came where ") + awaited + " was due");
      pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    }
    const uint8_t byte = pending_.front();
    pending_.pop_front();
    fromPc_.push_back(byte);
    return byte;
  }

  void Expect(uint8_t wanted, const char* awaited) {
    const uint8_t byte = Next(awaited);
    if (byte != wanted) Stop(Hex(byte) + " came where " + awaited + " was due");
  }

  void Send(const Bytes& bytes) {
    if (!pty_.WriteMaster(bytes)) Stop("the line took no bytes");
    toPc_.insert(toPc_.end(), bytes.begin(), bytes.end());
  }

  static std::string Hex(uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 15], 'h'};
  }
  static std::string Printable(const Bytes& bytes) {
    std::string text = "\"";
    for (uint8_t byte : bytes) text += (byte >= 0x20 && byte < 0x7F) ? std::string(1, byte) : Hex(byte);
    return text + "\"";
  }

  hostport::testing::PtyPair& pty_;
  std::thread thread_;
  std::atomic<bool> ended_{false};
  std::string failure_;
  std::deque<uint8_t> pending_;
  Bytes fromPc_;
  Bytes toPc_;
  std::vector<uint32_t> probeRates_;
};

// No keys, until the control's script has ended: then Escape, so that a PC still
// waiting for an answer that will never come gives up instead of waiting forever.
class EscapeOnceControlEnded : public terminal::KeySource {
 public:
  explicit EscapeOnceControlEnded(const FarControl& control) : control_(control) {}
  std::optional<terminal::KeyCode> Poll() override {
    if (control_.Ended()) return terminal::kEscapeKey;
    return std::nullopt;
  }
  std::optional<terminal::KeyCode> Wait() override { return Poll(); }

 private:
  const FarControl& control_;
};

}  // namespace zz::testing
