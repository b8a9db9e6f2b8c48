// A serial port and PC for the link layers in tests and fuzzing: a `LinkPort` whose line
// leads to a `PeerEnd` and whose clock runs only when the link waits. A byte wait with
// nothing due jumps the clock to its deadline, a delay or idle call moves it on, so
// every time-out passes at once and the outcome does not depend on the machine's speed.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "link/link_port.h"
#include "link/testing/scripted_peer.h"

namespace zz::testing {

class ScriptedLinkPort : public LinkPort, public PeerTransport {
 public:
  static constexpr uint64_t kMicrosPerTickNumerator = 65536ull * 1000000ull;
  static constexpr uint64_t kTicksPerSecondNumerator = 1193182ull;
  // Idle time after which a wait that nothing can end counts as hung.
  static constexpr uint64_t kHangTicks = 100000;

  explicit ScriptedLinkPort(PeerEnd& peer) : peer_(peer) {}

  // Test set-up.
  // An open that fails with `result`; a successful one gives handle 0.
  void SetOpenResult(PortResult result) { openResult_ = result; }
  void SetLineResult(PortResult result) { setLineResult_ = result; }
  void SetUartType(UartType type) { uartType_ = type; }
  // Escape is pressed (once) when the clock reaches `tick`.
  void PressEscapeAtTick(uint64_t tick) { escapeAtTick_ = tick; }
  // Escape is pressed whenever nothing is on its way to the PC: the peer only answers,
  // so a PC that waits then would wait for ever.
  void PressEscapeWhenIdle() { escapeWhenIdle_ = true; }
  // Ticks added to the clock before the first wait, to test the tick count's wrap.
  void AdvanceTicks(uint64_t ticks) { nowMicros_ += MicrosOfTick(ticks); }

  // What happened.
  uint64_t Ticks() const { return nowMicros_ * kTicksPerSecondNumerator / kMicrosPerTickNumerator; }
  const Bytes& SentByPc() const { return sent_; }
  const std::vector<int32_t>& BaudRates() const { return bauds_; }
  const std::vector<uint16_t>& Delays() const { return delays_; }
  uint16_t OpenedVector() const { return vector_; }
  bool PortOpen() const { return open_; }
  int Closes() const { return closes_; }
  int Restores() const { return restores_; }
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  bool Hung() const { return hung_; }
  // The tick at which the link first polled the keyboard, or -1.
  int64_t FirstEscapePollTick() const { return firstEscapePoll_; }

  // LinkPort.
  PortResult Open(std::string_view, uint16_t vector, int& handle) override {
    vector_ = vector;
    if (openResult_ != PortResult::kOk) return openResult_;
    if (open_) return PortResult::kAlreadyOpen;
    open_ = true;
    handle_ = 0;
    handle = handle_;
    return PortResult::kOk;
  }
  PortResult Close(int handle) override {
    if (!IsOpen(handle)) return PortResult::kNotOpen;
    open_ = false;
    ++closes_;
    return PortResult::kOk;
  }
  PortResult SetLine(int handle, int32_t baud, int, char parity, int) override {
    if (!IsOpen(handle)) return PortResult::kNotOpen;
    if (setLineResult_ != PortResult::kOk) return setLineResult_;
    if (baud < 0 || baud > 115200) return PortResult::kBadParameter;
    if (std::string_view("NnEeOo").find(parity) == std::string_view::npos) {
      return PortResult::kBadParameter;
    }
    bauds_.push_back(baud);
    while (!rx_.empty() && rx_.front().due <= nowMicros_) rx_.pop_front();
    return PortResult::kOk;
  }
  void RestoreLine(int handle) override {
    if (IsOpen(handle)) ++restores_;
  }
  ModemState SetDtr(int handle, ModemSwitch how) override { return ModemLine(handle, how, dtr_); }
  ModemState SetRts(int handle, ModemSwitch how) override { return ModemLine(handle, how, rts_); }
  PortResult PutChar(int handle, uint8_t byte) override {
    if (!IsOpen(handle)) return PortResult::kNotOpen;
    EnsureStarted();
    sent_.push_back(byte);
    peer_.OnByteFromPc(byte, *this);
    return PortResult::kOk;
  }
  GetCharResult GetChar(int handle, uint8_t& byte, uint16_t timeoutTicks) override {
    byte = 0;
    if (!IsOpen(handle)) return GetCharResult::kNotOpen;
    EnsureStarted();
    uint64_t deadline = MicrosOfTick(Ticks() + timeoutTicks);
    if (!rx_.empty() && (rx_.front().due <= nowMicros_ || rx_.front().due < deadline)) {
      if (rx_.front().due > nowMicros_) nowMicros_ = rx_.front().due;
      byte = rx_.front().byte;
      rx_.pop_front();
      return GetCharResult::kByte;
    }
    if (deadline > nowMicros_) nowMicros_ = deadline;
    return GetCharResult::kTimeOut;
  }
  bool IsOpen(int handle) override { return open_ && handle == handle_; }
  bool InputEmpty(int) override {
    EnsureStarted();
    return rx_.empty() || rx_.front().due > nowMicros_;
  }
  bool Overrun(int) override {
    bool overrun = overrun_;
    overrun_ = false;
    return overrun;
  }
  UartType UartTypeOf(int) override { return uartType_; }
  uint16_t TickCount() override { return static_cast<uint16_t>(Ticks()); }
  void DelayMilliseconds(uint16_t milliseconds) override {
    delays_.push_back(milliseconds);
    nowMicros_ += uint64_t{milliseconds} * 1000;
  }
  bool EscapePressed() override {
    if (firstEscapePoll_ < 0) firstEscapePoll_ = static_cast<int64_t>(Ticks());
    if (escapeAtTick_ > 0 && Ticks() >= escapeAtTick_) {
      escapeAtTick_ = 0;
      return true;
    }
    if (escapeWhenIdle_ && rx_.empty()) return true;
    return hung_;
  }
  void ReleaseTimeSlice() override {
    if (!rx_.empty()) {
      if (rx_.front().due > nowMicros_) nowMicros_ = rx_.front().due;
      idleSince_ = nowMicros_;
      return;
    }
    nowMicros_ = MicrosOfTick(Ticks() + 1);
    if (Ticks() - idleSince_ * kTicksPerSecondNumerator / kMicrosPerTickNumerator > kHangTicks) {
      hung_ = true;
    }
  }

  // PeerTransport.
  void DeliverToPc(const Bytes& bytes, uint32_t delayTicks) override {
    uint64_t due = nowMicros_ + MicrosOfTick(delayTicks);
    if (!rx_.empty() && rx_.back().due > due) due = rx_.back().due;
    for (uint8_t byte : bytes) rx_.push_back({due, byte});
    idleSince_ = nowMicros_;
  }
  void RaiseOverrun() override { overrun_ = true; }

 private:
  struct Pending {
    uint64_t due;
    uint8_t byte;
  };

  static uint64_t MicrosOfTick(uint64_t tick) {
    return (tick * kMicrosPerTickNumerator + kTicksPerSecondNumerator - 1) /
           kTicksPerSecondNumerator;
  }
  // The control starts talking once the PC uses the line (line settings come first,
  // and each of them empties the receive buffer).
  void EnsureStarted() {
    if (started_) return;
    started_ = true;
    peer_.Start(*this);
  }

  ModemState ModemLine(int handle, ModemSwitch how, bool& line) {
    if (!IsOpen(handle)) return ModemState::kNotOpen;
    if (how != ModemSwitch::kQuery) line = how == ModemSwitch::kOn;
    return line ? ModemState::kOn : ModemState::kOff;
  }

  PeerEnd& peer_;
  PortResult openResult_ = PortResult::kOk;
  PortResult setLineResult_ = PortResult::kOk;
  UartType uartType_ = UartType::k16550;
  int handle_ = -1;
  bool open_ = false;
  bool started_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  bool overrun_ = false;
  bool hung_ = false;
  bool escapeWhenIdle_ = false;
  uint64_t escapeAtTick_ = 0;
  int64_t firstEscapePoll_ = -1;
  uint16_t vector_ = 0;
  int closes_ = 0;
  int restores_ = 0;
  uint64_t nowMicros_ = 0;
  uint64_t idleSince_ = 0;
  std::deque<Pending> rx_;
  Bytes sent_;
  std::vector<int32_t> bauds_;
  std::vector<uint16_t> delays_;
};

}  // namespace zz::testing
