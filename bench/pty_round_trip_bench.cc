// The host's own floor under the line benchmarks: one byte there and back over a
// pseudo-terminal between two processes, neither of them ours, after the line was idle
// for a while (Arg: microseconds). Each turnaround of the protocol costs at least one
// such round trip between zizezaz and qmxsim, so a restore of 256-byte telegrams, with
// five of the PC's turnarounds per 24 ms telegram cycle at 115200 baud, cannot reach
// 99 % of the line's maximum where the median here, after the idle times between
// those turnarounds, is above about 49 us. Counter "median_us".
#include <benchmark/benchmark.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

void MakeRaw(int fd) {
  termios settings{};
  tcgetattr(fd, &settings);
  cfmakeraw(&settings);
  tcsetattr(fd, TCSANOW, &settings);
}

void BM_PtyRoundTrip(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  MakeRaw(master);
  MakeRaw(slave);
  const pid_t echo = fork();
  if (echo == 0) {
    close(master);
    char byte = 0;
    while (read(slave, &byte, 1) == 1 && write(slave, &byte, 1) == 1) {
    }
    _exit(0);
  }
  close(slave);
  const auto idle = std::chrono::microseconds(state.range(0));
  std::vector<double> trips;
  for (auto _ : state) {
    if (idle.count() > 0) std::this_thread::sleep_for(idle);
    const auto start = std::chrono::steady_clock::now();
    char byte = 'x';
    if (write(master, &byte, 1) != 1 || read(master, &byte, 1) != 1) {
      state.SkipWithError("the echo went away");
      break;
    }
    const std::chrono::duration<double> trip = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(trip.count());
    trips.push_back(trip.count() * 1e6);
  }
  kill(echo, SIGTERM);
  close(master);
  waitpid(echo, nullptr, 0);
  if (trips.empty()) return;
  std::nth_element(trips.begin(), trips.begin() + trips.size() / 2, trips.end());
  state.counters["median_us"] = trips[trips.size() / 2];
}
BENCHMARK(BM_PtyRoundTrip)->Arg(0)->Arg(1000)->Arg(5000)->Arg(25000)->UseManualTime()->Iterations(400);

}  // namespace

BENCHMARK_MAIN();
