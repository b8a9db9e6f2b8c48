// What qmxsim costs as the far end of a line, measured on a running qmxsim over its
// pseudo-terminal, with the PC's side played here on the slave:
//  - Answer: from writing the last byte of a request ("R_VR": the PC's EOT after the
//    control's DLE '1') to the control's ENQ that starts its answer. Counter
//    "median_us" (target below 200); "ack_median_us" is the check byte to DLE '1'.
//  - Handshake: from the PC's ENQ to the control's DLE '0'.
//  - Idle: the share of a core qmxsim uses while the line is open and quiet, from its
//    CPU time in /proc (counter "cpu_percent"; target well below 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/wire_bytes.h"

#ifndef QMXSIM_PATH
#define QMXSIM_PATH "qmxsim"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

Bytes Block(const std::string& text) {
  return zz::sim::EncodeBlock(Bytes(text.begin(), text.end()));
}

class Sim {
 public:
  Sim() {
    dir_ = fs::temp_directory_path() / ("qmxsim_bench_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "root");
    const std::string link = (dir_ / "pty").string();
    std::vector<std::string> args = {QMXSIM_PATH, "--root", (dir_ / "root").string(), "--pty", link};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;  // its "ready" line stays out of the report
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn(&pid_, QMXSIM_PATH, &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    for (int i = 0; i < 500 && !fs::exists(link); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fd_ = open(link.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(fd_, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, B9600);
    tcsetattr(fd_, TCSANOW, &raw);
  }
  ~Sim() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }
  bool ok() const { return fd_ >= 0; }

  void Put(const Bytes& bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }
  // Reads until `wanted` came (true) or a second passed without it.
  bool Await(const Bytes& wanted) {
    Bytes got;
    while (got.size() < wanted.size() || !std::equal(wanted.begin(), wanted.end(), got.end() - wanted.size())) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 1000) <= 0) return false;
      uint8_t b;
      if (read(fd_, &b, 1) != 1) return false;
      got.push_back(b);
    }
    return true;
  }
  // Nanoseconds qmxsim ran on a CPU so far.
  int64_t CpuNanos() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/schedstat");
    int64_t ran = 0;
    stat >> ran;
    return ran;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

Sim& TheSim() {
  static Sim sim;
  return sim;
}

void Report(benchmark::State& state, std::vector<double>& samples) {
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return;
  state.counters["median_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

void BM_Answer(benchmark::State& state) {
  Sim& sim = TheSim();
  if (!sim.ok()) return state.SkipWithError("qmxsim did not start");
  const Bytes request = Block("R_VR");
  std::vector<double> answers;
  std::vector<double> acknowledgements;
  for (auto _ : state) {
    sim.Put({0x05});
    if (!sim.Await({0x10, '0'})) return state.SkipWithError("no DLE '0'");
    sim.Put(Bytes(request.begin(), request.end() - 1));
    const auto checkByte = Clock::now();
    sim.Put({request.back()});
    if (!sim.Await({0x10, '1'})) return state.SkipWithError("no DLE '1'");
    acknowledgements.push_back(std::chrono::duration<double, std::micro>(Clock::now() - checkByte).count());
    // The EOT is the request's last byte: the answer's ENQ may follow it at once.
    const auto last = Clock::now();
    sim.Put({0x04});
    if (!sim.Await({0x05})) return state.SkipWithError("no answer");
    answers.push_back(std::chrono::duration<double, std::micro>(Clock::now() - last).count());
    sim.Put({0x10, '0'});
    if (!sim.Await({0x10, 0x03})) return state.SkipWithError("no answer block");
    sim.Put({0x10, '1'});
    if (!sim.Await({0x04})) return state.SkipWithError("no EOT");
  }
  Report(state, answers);
  std::sort(acknowledgements.begin(), acknowledgements.end());
  if (!acknowledgements.empty()) state.counters["ack_median_us"] = acknowledgements[acknowledgements.size() / 2];
}
BENCHMARK(BM_Answer)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_Handshake(benchmark::State& state) {
  Sim& sim = TheSim();
  if (!sim.ok()) return state.SkipWithError("qmxsim did not start");
  std::vector<double> samples;
  const Bytes request = Block("A_LO");
  for (auto _ : state) {
    const auto start = Clock::now();
    sim.Put({0x05});
    if (!sim.Await({0x10, '0'})) return state.SkipWithError("no DLE '0'");
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    sim.Put(request);
    if (!sim.Await({0x10, '1'})) return state.SkipWithError("no DLE '1'");
    sim.Put({0x04});
    if (!sim.Await({0x05})) return state.SkipWithError("no answer");
    sim.Put({0x10, '0'});
    if (!sim.Await({0x10, 0x03})) return state.SkipWithError("no answer block");
    sim.Put({0x10, '1'});
    if (!sim.Await({0x04})) return state.SkipWithError("no EOT");
  }
  Report(state, samples);
}
BENCHMARK(BM_Handshake)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_Idle(benchmark::State& state) {
  Sim& sim = TheSim();
  if (!sim.ok()) return state.SkipWithError("qmxsim did not start");
  int64_t cpu = 0;
  int64_t wall = 0;
  for (auto _ : state) {
    const int64_t before = sim.CpuNanos();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    wall += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    cpu += sim.CpuNanos() - before;
  }
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * static_cast<double>(cpu) / static_cast<double>(wall) : 0;
}
BENCHMARK(BM_Idle)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
