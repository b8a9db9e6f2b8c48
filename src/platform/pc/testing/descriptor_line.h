// A host line with a receive descriptor and no reader thread, as a serial device has:
// bytes the test makes arrive wait in a pipe until the software PC's own wait takes them.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hostport/host_connection.h"

namespace zz::pc::testing {

class DescriptorLine final : public hostport::HostConnection {
 public:
  DescriptorLine() {
    if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~DescriptorLine() override {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  void Start(ReceiveHandler handler) override { handler_ = std::move(handler); }
  bool Write(const uint8_t*, size_t) override { return true; }
  void SetLine(const hostport::LineSettings&) override {}
  void SetModemLines(bool, bool) override {}
  void Close() override {}
  std::string Describe() const override { return "descriptor line"; }
  int ReceiveDescriptor() const override { return fds_[0]; }
  size_t TakeReceived() override {
    uint8_t bytes[64];
    const ssize_t got = read(fds_[0], bytes, sizeof bytes);
    if (got <= 0 || !handler_) return 0;
    reads_.fetch_add(1);
    handler_(bytes, static_cast<size_t>(got));
    return static_cast<size_t>(got);
  }

  // Bytes from the far end; from any thread.
  bool Arrive(const std::vector<uint8_t>& bytes) {
    return write(fds_[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Bytes that arrived and nobody took yet.
  int Waiting() const {
    int count = 0;
    return ioctl(fds_[0], FIONREAD, &count) == 0 ? count : -1;
  }
  int Reads() const { return reads_.load(); }

 private:
  int fds_[2];
  ReceiveHandler handler_;
  std::atomic<int> reads_{0};
};

}  // namespace zz::pc::testing
