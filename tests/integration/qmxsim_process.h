// A running qmxsim for the integration tests: started with the given switches over a
// fresh control tree, waited for until it says "ready", stopped with SIGTERM (header
// only, included by *_test.cc alone).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/keys.h"

extern char** environ;

namespace zz::testing {

#ifndef QMXSIM_PATH
#define QMXSIM_PATH "qmxsim"
#endif

class QmxsimProcess {
 public:
  // Starts qmxsim with `args` (its --root, --log and the line are the test's to give).
  explicit QmxsimProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    args.insert(args.begin(), QMXSIM_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QMXSIM_PATH, &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    out_ = out[0];
    if (pid_ > 0) ReadReady();
  }
  ~QmxsimProcess() {
    Stop();
    if (out_ >= 0) close(out_);
  }
  QmxsimProcess(const QmxsimProcess&) = delete;
  QmxsimProcess& operator=(const QmxsimProcess&) = delete;

  // The "ready ..." line; empty when qmxsim never said it.
  const std::string& ready() const { return ready_; }

  // SIGTERM, then the exit status (-1 when it did not end by itself).
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  void Signal(int number) {
    if (pid_ > 0) kill(pid_, number);
  }

 private:
  void ReadReady() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) return;
      if (c == '\n') break;
      line += c;
    }
    if (line.starts_with("ready")) ready_ = line;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string ready_;
};

// No keys until `patience` has passed, then Escape: a PC that waits for an answer
// that never comes gives up instead of hanging the test.
class EscapeAfter : public terminal::KeySource {
 public:
  explicit EscapeAfter(std::chrono::seconds patience) { Restart(patience); }
  void Restart(std::chrono::seconds patience) { deadline_ = std::chrono::steady_clock::now() + patience; }
  std::optional<terminal::KeyCode> Poll() override {
    if (std::chrono::steady_clock::now() > deadline_) return terminal::kEscapeKey;
    return std::nullopt;
  }
  std::optional<terminal::KeyCode> Wait() override { return Poll(); }

 private:
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace zz::testing
