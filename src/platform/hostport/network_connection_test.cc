// Network serial servers: a raw TCP listener in the test, and a real ser2net speaking
// RFC 2217 in front of a pseudo-terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/hostport/connection_test_support.h"
#include "platform/hostport/open_host_connection.h"

extern char** environ;

namespace zz::hostport {
namespace {

using testing::AllByteValues;
using testing::ByteCollector;
using testing::kPatience;
using testing::PtyPair;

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
  // Frees the port for another program to take.
  void Release() {
    close(fd_);
    fd_ = -1;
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

std::string Url(const char* scheme, int port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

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

// ser2net serving the slave of a pty pair on a free port of 127.0.0.1, for one test.
class Ser2net {
 public:
  explicit Ser2net(const std::string& device) {
    dir_ = std::filesystem::temp_directory_path() /
           ("zz_ser2net_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    Listener probe;
    port_ = probe.port();
    probe.Release();
    const std::string config = (dir_ / "ser2net.yaml").string();
    std::ofstream(config) << "%YAML 1.1\n---\n"
                          << "connection: &line\n"
                          << "  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1," << port_ << "\n"
                          << "  connector: serialdev(nouucplock)," << device << ",9600n81,local\n"
                          << "  options:\n"
                          << "    chardelay: false\n"
                          << "    mdns: false\n";
    const std::string pidFile = (dir_ / "ser2net.pid").string();
    const std::string log = (dir_ / "ser2net.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The test process blocks some signals for the serial library; ser2net gets a
    // clean mask.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> args = {"ser2net", "-n", "-u", "-c", config, "-P", pidFile};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "ser2net", &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~Ser2net() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  static bool Installed() { return system("command -v ser2net >/dev/null 2>&1") == 0; }
  bool running() const { return pid_ > 0; }
  std::string url() const { return Url("rfc2217", port_); }

  // Connects once ser2net listens.
  OpenResult Connect() {
    OpenResult opened = OpenResult::Failure("ser2net did not start");
    for (int i = 0; i < 2000; ++i) {
      opened = OpenHostConnectionFromText(url(), "");
      if (opened) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return opened;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Waits until the slave's output speed is `speed`, as the server applies it after it
// has read the request.
bool WaitForSpeed(const PtyPair& pty, speed_t speed) {
  for (int i = 0; i < 5000; ++i) {
    termios t = pty.SlaveTermios();
    if (cfgetospeed(&t) == speed) return true;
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
  EXPECT_TRUE(WaitForSpeed(pty, B57600));
  EXPECT_NE(pty.SlaveTermios().c_cflag & CSTOPB, 0u);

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
