// Network serial servers: a raw TCP listener in the test, and a real ser2net speaking
// RFC 2217 in front of a pseudo-terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "platform/hostport/testing/pty_pair.h"
#include "platform/hostport/open_host_connection.h"
#include "platform/hostport/testing/ser2net_server.h"

namespace zz::hostport {
namespace {

using testing::AllByteValues;
using testing::ByteCollector;
using testing::kPatience;
using testing::PtyPair;
using testing::Ser2net;

// A TCP socket bound to an ephemeral port of 127.0.0.1.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) close(peer_);
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }
  bool Listen() { return listen(fd_, 1) == 0; }
  bool Accept() {
    peer_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
  }
  void ClosePeer() {
    close(peer_);
    peer_ = -1;
  }
  bool Send(const std::vector<uint8_t>& bytes) {
    return send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  std::vector<uint8_t> ReceiveUntil(size_t count) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
      uint8_t buffer[512];
      ssize_t n = recv(peer_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

std::string Url(const char* scheme, int port) { return testing::LoopbackUrl(scheme, port); }

TEST(TcpConnectionTest, CarriesAllByteValuesAndIgnoresLineSettings) {
  Listener listener;
  ASSERT_TRUE(listener.Listen());
  OpenResult opened = OpenHostConnectionFromText(Url("tcp", listener.port()), "");
  ASSERT_TRUE(opened) << opened.error;
  ASSERT_TRUE(listener.Accept());
  HostConnection& connection = *opened.connection;
  EXPECT_EQ(connection.Describe(), "tcp 127.0.0.1:" + std::to_string(listener.port()));

  ByteCollector received;
  connection.Start(received.Handler());
  connection.SetLine({19200, 8, 'N', 1});
  connection.SetModemLines(true, true);
  std::vector<uint8_t> bytes = AllByteValues();
  ASSERT_TRUE(connection.Write(bytes.data(), bytes.size()));
  EXPECT_EQ(listener.ReceiveUntil(256), AllByteValues());  // nothing but the bytes
  ASSERT_TRUE(listener.Send(AllByteValues()));
  EXPECT_EQ(received.WaitFor(256, kPatience), AllByteValues());
}

TEST(TcpConnectionTest, AServerThatGoesAwayMakesWritesFail) {
  Listener listener;
  ASSERT_TRUE(listener.Listen());
  OpenResult opened = OpenHostConnectionFromText(Url("tcp", listener.port()), "");
  ASSERT_TRUE(opened) << opened.error;
  ASSERT_TRUE(listener.Accept());
  ByteCollector received;
  opened.connection->Start(received.Handler());
  listener.ClosePeer();
  const uint8_t byte = 0x05;
  bool failed = false;
  for (int i = 0; i < 10000 && !failed; ++i) {
    failed = !opened.connection->Write(&byte, 1);
    if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(failed);
}

TEST(TcpConnectionTest, RefusedConnectionNamesTheServer) {
  Listener unused;  // bound but not listening: connections are refused
  for (const char* scheme : {"tcp", "rfc2217"}) {
    SCOPED_TRACE(scheme);
    OpenResult opened = OpenHostConnectionFromText(Url(scheme, unused.port()), "");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error.find("127.0.0.1:" + std::to_string(unused.port())), std::string::npos)
        << opened.error;
  }
}

// Waits until the slave's output speed is `speed` and its stop bits `stopBits`, as the
// server applies each setting after it has read its request.
bool WaitForSpeed(const PtyPair& pty, speed_t speed, int stopBits = 1) {
  for (int i = 0; i < 5000; ++i) {
    termios t = pty.SlaveTermios();
    if (cfgetospeed(&t) == speed && ((t.c_cflag & CSTOPB) != 0) == (stopBits == 2)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(Rfc2217ConnectionTest, ThroughSer2netBaudRatesReachTheDeviceAndBytesPassUnchanged) {
  if (!Ser2net::Installed()) GTEST_SKIP() << "ser2net is not installed";
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  Ser2net server(pty.slavePath());
  ASSERT_TRUE(server.running());
  OpenResult opened = server.Connect();
  ASSERT_TRUE(opened) << opened.error;
  HostConnection& connection = *opened.connection;
  EXPECT_EQ(connection.Describe(), "rfc2217 " + server.url().substr(10));

  ByteCollector received;
  connection.Start(received.Handler());
  // DTR/RTS are sent without waiting for answers that a pty behind the server never
  // gives; the baud rates that follow must still arrive.
  connection.SetModemLines(true, true);
  connection.SetLine({19200, 8, 'N', 1});
  EXPECT_TRUE(WaitForSpeed(pty, B19200));
  connection.SetLine({57600, 8, 'N', 2});
  EXPECT_TRUE(WaitForSpeed(pty, B57600, 2));

  // 0xFF is the telnet escape; it and every other value pass unchanged.
  std::vector<uint8_t> bytes = AllByteValues();
  ASSERT_TRUE(connection.Write(bytes.data(), bytes.size()));
  EXPECT_EQ(pty.ReadMaster(256, kPatience), AllByteValues());
  ASSERT_TRUE(pty.WriteMaster(AllByteValues()));
  EXPECT_EQ(received.WaitFor(256, kPatience), AllByteValues());
  connection.Close();
}

}  // namespace
}  // namespace zz::hostport
