// Helpers for the connection tests (header only, included by *_test.cc alone).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hostport/host_connection.h"

namespace zz::hostport::testing {

// A pseudo-terminal: the test holds the master (the far end of the line) and a
// second descriptor on the slave, opened before the connection under test opens the
// slave, through which the slave's termios stays visible.
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    slavePath_ = name;
    observer_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  ~PtyPair() {
    if (observer_ >= 0) close(observer_);
    if (master_ >= 0) close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && observer_ >= 0; }
  const std::string& slavePath() const { return slavePath_; }

  bool WriteMaster(const std::vector<uint8_t>& bytes) {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Reads from the master until `count` bytes came or `wait` passed without any.
  std::vector<uint8_t> ReadMaster(size_t count, std::chrono::milliseconds wait) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) break;
      uint8_t buffer[512];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

  // The far end goes away: the slave side hangs up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  termios SlaveTermios() const {
    termios t{};
    tcgetattr(observer_, &t);
    return t;
  }
  bool SetSlaveTermios(const termios& t) { return tcsetattr(observer_, TCSANOW, &t) == 0; }

 private:
  int master_ = -1;
  int observer_ = -1;
  std::string slavePath_;
};

// Collects what a connection delivers.
class ByteCollector {
 public:
  void Append(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.insert(bytes_.end(), data, data + size);
    arrived_.notify_all();
  }
  auto Handler() {
    return [this](const uint8_t* data, size_t size) { Append(data, size); };
  }
  // The bytes so far once there are `count` of them, or after `wait`.
  std::vector<uint8_t> WaitFor(size_t count, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, wait, [&] { return bytes_.size() >= count; });
    return bytes_;
  }
  // The same for a connection that may have no reader thread: while it has a receive
  // descriptor, this thread waits on it and takes the bytes, as the program's idle does.
  std::vector<uint8_t> WaitFor(size_t count, std::chrono::milliseconds wait,
                               HostConnection& connection) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (int descriptor; (descriptor = connection.ReceiveDescriptor()) >= 0;) {
      if (Count() >= count) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd readable{descriptor, POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
      connection.TakeReceived();
    }
    return WaitFor(count, std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::max(end - std::chrono::steady_clock::now(),
                                       std::chrono::steady_clock::duration::zero())));
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> AllByteValues() {
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// Generous: these waits end as soon as the awaited thing happens.
inline constexpr std::chrono::milliseconds kPatience{10000};

}  // namespace zz::hostport::testing
