// Test doubles for the host side of COM ports: a connection that records what the UART
// sent and set, and into which a test pushes received bytes on a thread of its choice.
// It can play a dead line (writes fail), a line that stops draining (nothing more is
// taken; a blocking write waits until the line drains again or closes) and a line whose
// bytes leave at a rate or through an output queue the test empties.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/hostport/host_connection.h"
#include "platform/pc/pc_config.h"

namespace zz::pc::testing {

class RecordingHostConnection final : public hostport::HostConnection {
 public:
  explicit RecordingHostConnection(std::string name, std::function<void()> onClose = {})
      : name_(std::move(name)), onClose_(std::move(onClose)) {}

  void Start(ReceiveHandler handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }
  bool Write(const uint8_t* data, size_t size) override {
    std::unique_lock<std::mutex> lock(mutex_);
    drained_.wait(lock, [&] { return !stalled_ || closed_; });
    if (failWrites_ || closed_) return false;
    Take(data, size);
    return true;
  }
  hostport::WriteOutcome WriteAvailable(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failWrites_ || closed_) return {0, true};
    if (stalled_) return {0, false};
    Take(data, size);
    return {size, false};
  }
  hostport::TransmitPacing Pacing() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return pacing_;
  }
  size_t OutputQueued() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_;
  }
  bool Failed() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return failWrites_;
  }
  void SetLine(const hostport::LineSettings& settings) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(settings);
  }
  void SetModemLines(bool dtr, bool rts) override {
    std::lock_guard<std::mutex> lock(mutex_);
    dtr_ = dtr;
    rts_ = rts;
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!closed_ && onClose_) onClose_();
    closed_ = true;
    drained_.notify_all();
  }
  std::string Describe() const override { return name_; }

  // Hands bytes to the UART as the reader thread would, on the calling thread.
  void Deliver(const std::vector<uint8_t>& bytes) {
    ReceiveHandler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handler = handler_;
    }
    if (handler && !bytes.empty()) handler(bytes.data(), bytes.size());
  }
  std::vector<uint8_t> TakeSent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(sent_, {});
  }
  // How many writes handed bytes over so far.
  int Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }
  std::vector<hostport::LineSettings> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::pair<bool, bool> ModemLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {dtr_, rts_};
  }
  void FailWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    failWrites_ = true;
  }
  // The line stops draining (true) or drains again (false).
  void Stall(bool stalled) {
    std::lock_guard<std::mutex> lock(mutex_);
    stalled_ = stalled;
    drained_.notify_all();
  }
  void SetPacing(hostport::TransmitPacing pacing) {
    std::lock_guard<std::mutex> lock(mutex_);
    pacing_ = pacing;
  }
  // The kernel's output queue has sent everything (kOutputQueue).
  void EmptyOutputQueue() {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_ = 0;
  }
  bool Closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
  }
  bool Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(handler_);
  }

 private:
  void Take(const uint8_t* data, size_t size) {
    ++writes_;
    sent_.insert(sent_.end(), data, data + size);
    if (pacing_ == hostport::TransmitPacing::kOutputQueue) queued_ += size;
  }

  const std::string name_;
  const std::function<void()> onClose_;
  mutable std::mutex mutex_;
  std::condition_variable drained_;
  ReceiveHandler handler_;
  std::vector<uint8_t> sent_;
  int writes_ = 0;
  std::vector<hostport::LineSettings> lines_;
  bool dtr_ = false;
  bool rts_ = false;
  bool failWrites_ = false;
  bool stalled_ = false;
  hostport::TransmitPacing pacing_ = hostport::TransmitPacing::kNone;
  size_t queued_ = 0;
  bool closed_ = false;
};

// Makes a RecordingHostConnection for every COM port the software PC asks for, except those
// told to refuse; keeps a pointer to the last one of each port (valid while the PC that
// owns it lives and has not opened the port's connection anew).
class RecordingConnections {
 public:
  HostConnectionFactory Factory() {
    return [this](int com) -> hostport::OpenResult {
      std::lock_guard<std::mutex> lock(mutex_);
      ++opens_[com];
      if (auto refusal = refused_.find(com); refusal != refused_.end()) {
        return hostport::OpenResult::Failure(refusal->second);
      }
      auto connection = std::make_unique<RecordingHostConnection>(
          "fake COM" + std::to_string(com), [this, com] {
            std::lock_guard<std::mutex> closing(mutex_);
            ++closes_[com];
          });
      made_[com] = connection.get();
      return {std::move(connection), {}};
    };
  }
  void Refuse(int com, std::string why) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_[com] = std::move(why);
  }
  void Accept(int com) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_.erase(com);
  }
  RecordingHostConnection* Com(int com) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = made_.find(com);
    return it == made_.end() ? nullptr : it->second;
  }
  int Opens(int com) {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_[com];
  }
  int Closes(int com) {
    std::lock_guard<std::mutex> lock(mutex_);
    return closes_[com];
  }

 private:
  std::mutex mutex_;
  std::map<int, RecordingHostConnection*> made_;
  std::map<int, std::string> refused_;
  std::map<int, int> opens_;
  std::map<int, int> closes_;
};

}  // namespace zz::pc::testing
