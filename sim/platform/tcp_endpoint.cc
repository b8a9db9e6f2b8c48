/*
 * Opens a listening socket on the first address found that can be bound, then hands out
 * connections from it through Accept. Accept waits on the listener and the signal descriptor
 * together, so a stop ends it even when no PC connects. The sockets it returns are non-blocking,
 * and closing them is up to the caller.
 */
#include "sim/platform/tcp_endpoint.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zz::sim {

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) close(fd_);
}

TcpEndpoint::TcpEndpoint(const std::string& host, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0) {
    error = "cannot listen on " + host + ": " + gai_strerror(status);
    return;
  }
  for (addrinfo* a = found; a != nullptr && listener_ < 0; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    // Lets a restarted program bind the port while old connections are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 4) == 0) {
      listener_ = fd;
    } else {
      error = "cannot listen on " + host + ":" + service + ": " + strerror(errno);
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listener_ < 0) {
    // Still empty when no socket could be made at all, since only a failed bind or listen writes a
    // message in the loop.
    if (error.empty()) error = "cannot listen on " + host + ":" + service;
    return;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // Port 0 makes the system choose one, so the real number has to be asked for.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  char text[INET6_ADDRSTRLEN] = "";
  int boundPort = port;
  if (bound.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&bound);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    boundPort = ntohs(v4->sin_port);
    where_ = std::string(text) + ":" + std::to_string(boundPort);
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&bound);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    boundPort = ntohs(v6->sin6_port);
    where_ = "[" + std::string(text) + "]:" + std::to_string(boundPort);
  }
  // An address tried before the one that worked may have left its message.
  error.clear();
}

TcpEndpoint::~TcpEndpoint() {
  if (listener_ >= 0) close(listener_);
}

int TcpEndpoint::Accept(SimSignals& signals) {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return -1;
    if (fds[1].revents & POLLIN) signals.Take();
    // A power cycle only sets its flag here, and the wait goes on.
    if (signals.StopRequested()) return -1;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    // Answers go out at once, not held back to fill a segment.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
  }
}

}  // namespace zz::sim
