/*
 * Joins two ends through one shared state: each end appends to the queue the other drains, under a
 * common mutex, and wakes the waiters. Received bytes reach the PC's handler through a pump
 * thread; the peer can either poll its queue or run a pump of its own. Closing an end sets a flag
 * that makes later sends from both sides fail and stops that end's pump. That flag must be set
 * before the pump is joined, since the thread ends only when it sees it.
 */
#include "platform/hostport/testing/in_process_wire.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zz::hostport {

// One mutex for both directions: the traffic is small and it keeps the peer's view of
// line settings ordered with the bytes the PC wrote after setting them.
struct WireState {
  mutable std::mutex mutex;
  // Shared by waiters with different conditions (bytes, line settings, closing), hence notify_all
  // everywhere: waking a single thread could pick one whose condition still fails and leave the
  // right one asleep.
  mutable std::condition_variable changed;
  std::deque<uint8_t> toPeer;
  std::deque<uint8_t> toPc;
  LineSettings line;
  bool dtr = false;
  bool rts = false;
  unsigned lineChanges = 0;
  // Both closed flags only ever go from false to true, so a waiter cannot miss a close.
  bool pcClosed = false;
  bool peerClosed = false;
  std::string description;
};

namespace {

// Delivers what arrives in `queue` to `handler` on its own thread, until `stop` holds.
class Pump {
 public:
  Pump(std::shared_ptr<WireState> state, std::deque<uint8_t> WireState::*queue,
       std::function<bool(const WireState&)> stop, HostConnection::ReceiveHandler handler)
      : state_(std::move(state)) {
    // The thread works on its own copies of the state pointer, the stop condition and the handler,
    // and uses no member of the pump.
    thread_ = std::thread([state = state_, queue, stop = std::move(stop),
                           handler = std::move(handler)] {
      std::unique_lock<std::mutex> lock(state->mutex);
      for (;;) {
        state->changed.wait(lock, [&] { return !((*state).*queue).empty() || stop(*state); });
        // Stop is tested before the queue is read, so bytes still queued when the end closes are
        // dropped, not delivered.
        if (stop(*state)) return;
        std::vector<uint8_t> chunk(((*state).*queue).begin(), ((*state).*queue).end());
        ((*state).*queue).clear();
        // The handler runs without the mutex, so it may send a reply over the same wire; holding
        // the lock would deadlock there. Bytes that arrive meanwhile queue up for the next round.
        lock.unlock();
        handler(chunk.data(), chunk.size());
        lock.lock();
      }
    });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  ~Pump() { Join(); }

 private:
  std::shared_ptr<WireState> state_;
  std::thread thread_;
};

class WirePcEnd final : public HostConnection {
 public:
  explicit WirePcEnd(std::shared_ptr<WireState> state) : state_(std::move(state)) {}
  ~WirePcEnd() override { Close(); }

  void Start(ReceiveHandler handler) override {
    // A second call would hang: replacing the pump destroys the old one, which joins a thread that
    // runs until pcClosed is set.
    pump_ = std::make_unique<Pump>(
        state_, &WireState::toPc, [](const WireState& s) { return s.pcClosed; },
        std::move(handler));
  }

  bool Write(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->pcClosed || state_->peerClosed) return false;
    // The queue has no size limit, so a write never waits for room and is taken whole or refused.
    state_->toPeer.insert(state_->toPeer.end(), data, data + size);
    state_->changed.notify_all();
    return true;
  }

  bool Failed() const override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->peerClosed;
  }

  void SetLine(const LineSettings& settings) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Equal settings neither count nor wake anyone: from the initial 9600 baud, setting 19200
    // twice leaves lineChanges at 1.
    if (settings == state_->line) return;
    state_->line = settings;
    ++state_->lineChanges;
    state_->changed.notify_all();
  }

  void SetModemLines(bool dtr, bool rts) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->dtr = dtr;
    state_->rts = rts;
    state_->changed.notify_all();
  }

  void Close() override {
    {
      // The lock is released before the join, because the pump thread needs the mutex to see the
      // flag and return.
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->pcClosed = true;
      state_->changed.notify_all();
    }
    if (pump_) pump_->Join();
  }

  std::string Describe() const override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->description;
  }

 private:
  std::shared_ptr<WireState> state_;
  std::unique_ptr<Pump> pump_;
};

}  // namespace

// Gives the pump a name outside the unnamed namespace, so that the header can declare it and hold
// a pointer to it.
class WirePump : public Pump {
  using Pump::Pump;
};

WirePeer::WirePeer(std::shared_ptr<WireState> state) : state_(std::move(state)) {}

WirePeer::~WirePeer() {
  // Sets peerClosed, the stop condition of the peer's pump; without it the join would not return.
  Disconnect();
  if (pump_) pump_->Join();
}

void WirePeer::StartReceiving(ReceiveHandler handler) {
  pump_ = std::make_unique<WirePump>(
      state_, &WireState::toPeer, [](const WireState& s) { return s.peerClosed; },
      std::move(handler));
}

bool WirePeer::Send(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->pcClosed || state_->peerClosed) return false;
  state_->toPc.insert(state_->toPc.end(), data, data + size);
  state_->changed.notify_all();
  return true;
}

bool WirePeer::Send(std::string_view bytes) {
  return Send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> WirePeer::Receive(size_t max, Wait wait) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // A closed PC end cuts the wait short, but bytes it wrote before closing are still handed out.
  state_->changed.wait_for(lock, wait, [&] { return !state_->toPeer.empty() || state_->pcClosed; });
  size_t n = std::min(max, state_->toPeer.size());
  std::vector<uint8_t> bytes(state_->toPeer.begin(), state_->toPeer.begin() + n);
  state_->toPeer.erase(state_->toPeer.begin(), state_->toPeer.begin() + n);
  return bytes;
}

std::vector<uint8_t> WirePeer::ReceiveExactly(size_t count, Wait wait) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait_for(lock, wait,
                           [&] { return state_->toPeer.size() >= count || state_->pcClosed; });
  // With a count of 5 and 3 bytes queued when the PC closes or time runs out, those 3 are returned
  // and removed.
  size_t n = std::min(count, state_->toPeer.size());
  std::vector<uint8_t> bytes(state_->toPeer.begin(), state_->toPeer.begin() + n);
  state_->toPeer.erase(state_->toPeer.begin(), state_->toPeer.begin() + n);
  return bytes;
}

size_t WirePeer::Pending() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->toPeer.size();
}

LineSettings WirePeer::Line() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->line;
}

bool WirePeer::Dtr() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->dtr;
}

bool WirePeer::Rts() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->rts;
}

unsigned WirePeer::LineChanges() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->lineChanges;
}

bool WirePeer::WaitForLine(const std::function<bool(const LineSettings&)>& condition,
                           Wait wait) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The condition runs with the mutex held, so it must not call methods of either end. It sees
  // only the settings current at each wake-up; a value quickly replaced by another can go
  // unnoticed.
  return state_->changed.wait_for(lock, wait, [&] { return condition(state_->line); });
}

void WirePeer::Disconnect() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->peerClosed = true;
  state_->changed.notify_all();
}

bool WirePeer::PcClosed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->pcClosed;
}

Wire MakeInProcessWire(std::string description) {
  // Both ends and their pump threads share ownership, so either end may be destroyed first.
  auto state = std::make_shared<WireState>();
  state->description = std::move(description);
  return {std::make_unique<WirePcEnd>(state), std::make_unique<WirePeer>(state)};
}

}  // namespace zz::hostport
