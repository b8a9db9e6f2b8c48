// A real ser2net for the tests: serves one device (the slave of a pty pair) by RFC 2217
// on a free port of 127.0.0.1, for the lifetime of the object (header only, included by
// *_test.cc alone).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/hostport/open_host_connection.h"

extern char** environ;

namespace zz::hostport::testing {

// A TCP port of 127.0.0.1 that was free a moment ago; 0 when none could be had.
inline int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

inline std::string LoopbackUrl(const char* scheme, int port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

class Ser2net {
 public:
  explicit Ser2net(const std::string& device) {
    dir_ = std::filesystem::temp_directory_path() /
           ("zz_ser2net_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    port_ = FreeLoopbackPort();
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
    if (port_ == 0 ||
        posix_spawnp(&pid_, "ser2net", &actions, &attributes, argv.data(), environ) != 0) {
      pid_ = -1;
    }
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
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  static bool Installed() { return system("command -v ser2net >/dev/null 2>&1") == 0; }
  bool running() const { return pid_ > 0; }
  std::string url() const { return LoopbackUrl("rfc2217", port_); }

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

  // Waits until ser2net listens, without connecting: for a program that will connect
  // once and only once. False when it did not come up.
  bool WaitUntilListening() {
    for (int i = 0; i < 2000; ++i) {
      if (Listening()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  // A socket of 127.0.0.1:port_ in the LISTEN state (0A) in the kernel's table.
  bool Listening() const {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port_);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column heads
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, localAddress, remoteAddress, state;
      fields >> slot >> localAddress >> remoteAddress >> state;
      if (localAddress == local && state == "0A") return true;
    }
    return false;
  }

  static inline int counter_ = 0;
  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace zz::hostport::testing
