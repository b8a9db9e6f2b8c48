// Test doubles for the host side of COM ports: a connection that records what the UART
// sent and set, and into which a test pushes received bytes on a thread of its choice.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/hostport/host_connection.h"
#include "platform/pc/pc_config.h"

namespace zz::pc::testing {

class FakeHostConnection final : public hostport::HostConnection {
 public:
  explicit FakeHostConnection(std::string name) : name_(std::move(name)) {}

  void Start(ReceiveHandler handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
  }
  bool Write(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failWrites_) return false;
    sent_.insert(sent_.end(), data, data + size);
    return true;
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
    closed_ = true;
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
  bool Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<bool>(handler_);
  }

 private:
  const std::string name_;
  mutable std::mutex mutex_;
  ReceiveHandler handler_;
  std::vector<uint8_t> sent_;
  std::vector<hostport::LineSettings> lines_;
  bool dtr_ = false;
  bool rts_ = false;
  bool failWrites_ = false;
  bool closed_ = false;
};

// Makes a FakeHostConnection for every COM port the software PC asks for, except those
// told to refuse; keeps a pointer to each (valid while the PC that owns it lives).
class FakeConnections {
 public:
  HostConnectionFactory Factory() {
    return [this](int com) -> hostport::OpenResult {
      std::lock_guard<std::mutex> lock(mutex_);
      ++opens_[com];
      if (auto refusal = refused_.find(com); refusal != refused_.end()) {
        return hostport::OpenResult::Failure(refusal->second);
      }
      auto connection = std::make_unique<FakeHostConnection>("fake COM" + std::to_string(com));
      made_[com] = connection.get();
      return {std::move(connection), {}};
    };
  }
  void Refuse(int com, std::string why) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_[com] = std::move(why);
  }
  FakeHostConnection* Com(int com) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = made_.find(com);
    return it == made_.end() ? nullptr : it->second;
  }
  int Opens(int com) {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_[com];
  }

 private:
  std::mutex mutex_;
  std::map<int, FakeHostConnection*> made_;
  std::map<int, std::string> refused_;
  std::map<int, int> opens_;
};

}  // namespace zz::pc::testing
