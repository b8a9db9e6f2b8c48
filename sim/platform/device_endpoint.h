// A real serial device: opened exclusively and locked by the serial tools'
// convention, set raw to 8N1 at the control's rate.
#pragma once

#include <memory>
#include <string>

namespace zz::hostport {
class UucpLock;
}

namespace zz::sim {

class DeviceEndpoint {
 public:
  DeviceEndpoint(const std::string& path, uint32_t rate, std::string& error);
  ~DeviceEndpoint();
  DeviceEndpoint(const DeviceEndpoint&) = delete;
  DeviceEndpoint& operator=(const DeviceEndpoint&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::unique_ptr<hostport::UucpLock> lock_;
};

}  // namespace zz::sim
