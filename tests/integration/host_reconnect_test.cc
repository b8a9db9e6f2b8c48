// A raw TCP serial server that goes away and comes back on the same port is reached
// again by the next open of the COM port, through the real host connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "link/port_table.h"
#include "link/serial_port.h"
#include "platform/hostport/gensio_runtime.h"
#include "platform/hostport/testing/ser2net_server.h"
#include "platform/pc/host_pc.h"
#include "platform/pc/pc_operations.h"

namespace zz {
namespace {

constexpr int kPatienceMs = 10'000;
constexpr int kSliceMs = 10;

// One listening socket and the one connection it accepts.
class TcpServer {
 public:
  explicit TcpServer(int port) : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 1) == 0;
  }
  ~TcpServer() {
    if (client_ >= 0) close(client_);
    close(listener_);
  }
  bool listening() const { return listening_; }
  // The byte the PC sends next; none when nothing came within the patience. The PC idles
  // meanwhile, as a program waiting for an answer does: a byte the connection could not
  // take at once is offered again only then.
  std::optional<uint8_t> Receive() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (client_ < 0) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 0) == 1) client_ = accept(listener_, nullptr, nullptr);
      }
      if (client_ >= 0) {
        pollfd readable{client_, POLLIN, 0};
        uint8_t byte = 0;
        if (poll(&readable, 1, kSliceMs) == 1) {
          if (read(client_, &byte, 1) != 1) return std::nullopt;
          return byte;
        }
      }
      pc::ReleaseTimeSlice();
    }
    return std::nullopt;
  }

 private:
  int listener_;
  int client_ = -1;
  bool listening_ = false;
};

TEST(HostReconnectTest, AServerThatComesBackIsReachedByTheNextOpen) {
  ASSERT_TRUE(hostport::PrepareHostPorts());
  const int port = hostport::testing::FreeLoopbackPort();
  ASSERT_NE(port, 0);
  setenv("ZIZEZAZ_COM1", hostport::testing::LoopbackUrl("tcp", port).c_str(), 1);
  std::optional<TcpServer> server;
  server.emplace(port);
  ASSERT_TRUE(server->listening());
  pc::HostPc pc;
  PortHandle handle = -1;
  ASSERT_EQ(PortOpen("COM1", 0, handle), PortResult::kOk);
  ASSERT_EQ(handle, 0);
  ASSERT_EQ(PortPutChar(0, 'a'), PortResult::kOk);
  EXPECT_EQ(server->Receive(), 'a');

  server.reset();  // the server restarts: its connection is gone
  PortResult sent = PortResult::kOk;
  for (int i = 0; i < 1000 && sent == PortResult::kOk; ++i) sent = PortPutChar(0, 'x');
  EXPECT_EQ(sent, PortResult::kTransmitterStuck) << "the dead connection is noticed";

  server.emplace(port);  // back before the link is opened again
  ASSERT_TRUE(server->listening());
  ASSERT_EQ(PortClose(0), PortResult::kOk);
  ASSERT_EQ(PortOpen("COM1", 0, handle), PortResult::kOk);
  ASSERT_EQ(handle, 0);
  ASSERT_EQ(PortPutChar(0, 'b'), PortResult::kOk);
  EXPECT_EQ(server->Receive(), 'b');
  EXPECT_EQ(PortClose(0), PortResult::kOk);
  ResetPortTable();
  unsetenv("ZIZEZAZ_COM1");
}

}  // namespace
}  // namespace zz
