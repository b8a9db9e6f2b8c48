// A scripted control at the far end of an in-process wire, behind the whole PC side:
// port driver, UART model, interrupt controller and the drivable clock. The link runs
// on `DriverLinkPort()` as in the program.
//
// The control answers on the wire's own threads. To keep tests deterministic the clock
// moves only when the program idles and everything in flight has settled: every byte
// the PC sent has been played against the script and every byte the control sent has
// reached the PC's receive buffer. Delayed sends of the script go out when the clock
// reaches them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "link/block_link.h"
#include "link/testing/scripted_peer.h"
#include "platform/hostport/testing/in_process_wire.h"
#include "platform/pc/clock.h"
#include "platform/pc/pc_operations.h"
#include "platform/pc/software_pc.h"

namespace zz::testing {

class WireScriptedControl : public PeerTransport {
 public:
  explicit WireScriptedControl(PeerEnd& peer) : peer_(peer) {
    hostport::Wire wire = hostport::MakeInProcessWire("scripted control");
    wirePeer_ = std::move(wire.peer);
    auto pcEnd = std::make_shared<std::unique_ptr<hostport::HostConnection>>(std::move(wire.pc));
    pc::PcConfig config;
    config.connect = [this, pcEnd](int com) -> hostport::OpenResult {
      if (com != 1 || *pcEnd == nullptr) return hostport::OpenResult::Failure("no line");
      return {std::make_unique<CountingConnection>(std::move(*pcEnd), *this), ""};
    };
    clock_.SetIdleHook([this](pc::DrivableClock& clock, int64_t deadline) {
      Idle(clock, deadline);
    });
    wirePeer_->StartReceiving([this](const uint8_t* data, size_t size) {
      for (size_t i = 0; i < size; ++i) FromPc(data[i]);
    });
    pc_ = std::make_unique<pc::SoftwarePc>(std::move(config), clock_);
    usePc_ = std::make_unique<pc::ScopedPc>(*pc_);
  }

  ~WireScriptedControl() override {
    usePc_.reset();
    pc_.reset();
    wirePeer_.reset();
  }

  pc::DrivableClock& Clock() { return clock_; }
  uint64_t Ticks() { return static_cast<uint64_t>(pc::TicksAt(clock_.Now())); }
  hostport::WirePeer& Wire() { return *wirePeer_; }
  // Waits until the control has played every byte the PC sent and its answers reached
  // the PC. A line that never settles is a fault of the PC side's threads; the test's
  // time limit catches it.
  // The UART sends the bytes written back to back at the program's next wait at the
  // latest; looking at the line stands for that wait.
  void Settle() {
    pc::DelayMilliseconds(0);
    std::unique_lock<std::mutex> lock(mutex_);
    SettleLocked(lock);
  }
  // Every byte the PC sent so far.
  Bytes SentByPc() {
    pc::DelayMilliseconds(0);
    std::unique_lock<std::mutex> lock(mutex_);
    SettleLocked(lock);
    return sentByPc_;
  }

  // PeerTransport, called with mutex_ held from FromPc or Start.
  void DeliverToPc(const Bytes& bytes, uint32_t delayTicks) override {
    if (delayTicks == 0 && delayed_.empty()) {
      sentToPc_ += bytes.size();
      outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
      return;
    }
    int64_t base = delayed_.empty() ? clock_.Now() : std::max(clock_.Now(), delayed_.back().due);
    int64_t due = delayTicks == 0 ? base : pc::StartOfTick(pc::TicksAt(clock_.Now()) + delayTicks);
    delayed_.push_back({std::max(due, base), bytes});
  }
  // The UART model has no overrun on request here; scripts that need one run on the
  // scripted port.
  void RaiseOverrun() override { overrunAsked_ = true; }
  bool OverrunAsked() const { return overrunAsked_; }

 private:
  // The PC's end of the line, counting what passes so that idling can wait for it.
  class CountingConnection : public hostport::HostConnection {
   public:
    CountingConnection(std::unique_ptr<hostport::HostConnection> inner, WireScriptedControl& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    ~CountingConnection() override { inner_->Close(); }
    void Start(ReceiveHandler handler) override {
      inner_->Start([this, handler](const uint8_t* data, size_t size) {
        handler(data, size);
        owner_.ReachedPc(size);
      });
    }
    bool Write(const uint8_t* data, size_t size) override {
      owner_.WrittenByPc(data, size);
      return inner_->Write(data, size);
    }
    void SetLine(const hostport::LineSettings& settings) override { inner_->SetLine(settings); }
    void SetModemLines(bool dtr, bool rts) override { inner_->SetModemLines(dtr, rts); }
    void Close() override { inner_->Close(); }
    std::string Describe() const override { return inner_->Describe(); }

   private:
    std::unique_ptr<hostport::HostConnection> inner_;
    WireScriptedControl& owner_;
  };

  struct Delayed {
    int64_t due;
    Bytes bytes;
  };

  void WrittenByPc(const uint8_t* data, size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    StartOnce(lock);
    writtenByPc_ += size;
    sentByPc_.insert(sentByPc_.end(), data, data + size);
  }

  void ReachedPc(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    reachedPc_ += size;
    changed_.notify_all();
  }

  void FromPc(uint8_t byte) {
    std::unique_lock<std::mutex> lock(mutex_);
    peer_.OnByteFromPc(byte, *this);
    ++playedFromPc_;
    Flush(lock);
    changed_.notify_all();
  }

  // The control starts talking once the PC uses the line, after its line settings.
  void StartOnce(std::unique_lock<std::mutex>& lock) {
    if (started_) return;
    started_ = true;
    peer_.Start(*this);
    Flush(lock);
  }

  // Sends what the script produced, outside the lock: the wire delivers on its own thread.
  void Flush(std::unique_lock<std::mutex>& lock) {
    if (outgoing_.empty()) return;
    Bytes bytes = std::move(outgoing_);
    outgoing_.clear();
    lock.unlock();
    wirePeer_->Send(bytes);
    lock.lock();
  }

  void SettleLocked(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] {
      return playedFromPc_ == writtenByPc_ && reachedPc_ == sentToPc_;
    });
  }

  void Idle(pc::DrivableClock& clock, int64_t deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    StartOnce(lock);
    uint64_t reachedBefore = reachedPc_;
    SettleLocked(lock);
    if (reachedPc_ != reachedBefore) return;  // the program has bytes to look at
    // Bytes may have reached it after it looked and before this hook began; nothing is in
    // flight once settled, so a look now is the last word.
    lock.unlock();
    if (clock.WaitIsOver()) return;
    lock.lock();
    if (!delayed_.empty() && delayed_.front().due <= deadline) {
      Delayed next = std::move(delayed_.front());
      delayed_.pop_front();
      clock.AdvanceTo(next.due);
      sentToPc_ += next.bytes.size();
      outgoing_.insert(outgoing_.end(), next.bytes.begin(), next.bytes.end());
      Flush(lock);
      return;
    }
    clock.AdvanceTo(deadline);
  }

  PeerEnd& peer_;
  pc::DrivableClock clock_;
  std::unique_ptr<hostport::WirePeer> wirePeer_;
  std::unique_ptr<pc::SoftwarePc> pc_;
  std::unique_ptr<pc::ScopedPc> usePc_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool overrunAsked_ = false;
  uint64_t writtenByPc_ = 0;
  uint64_t playedFromPc_ = 0;
  uint64_t sentToPc_ = 0;
  uint64_t reachedPc_ = 0;
  Bytes outgoing_;
  Bytes sentByPc_;
  std::deque<Delayed> delayed_;
};

}  // namespace zz::testing
