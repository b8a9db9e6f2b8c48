// A TCP listener that hands out one connection at a time.
#pragma once

#include <string>

#include "sim/platform/sim_signals.h"

namespace zz::sim {

class TcpEndpoint {
 public:
  // Listens on `host`:`port` (port 0: any free one); on failure ok() is false and
  // `error` says why.
  TcpEndpoint(const std::string& host, int port, std::string& error);
  ~TcpEndpoint();
  TcpEndpoint(const TcpEndpoint&) = delete;
  TcpEndpoint& operator=(const TcpEndpoint&) = delete;

  bool ok() const { return listener_ >= 0; }
  // "127.0.0.1:4000", with the port really bound.
  const std::string& where() const { return where_; }

  // The next connection's descriptor (the caller closes it); -1 when a signal came first.
  int Accept(SimSignals& signals);

 private:
  int listener_ = -1;
  std::string where_;
};

// Closes a descriptor when it goes.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd();
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace zz::sim
