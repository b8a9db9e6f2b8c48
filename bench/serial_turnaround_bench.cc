// The port driver on the software PC with a real clock, over the in-process wire:
//  - Turnaround: from a byte reaching the host connection (its reader thread) to the
//    driver's answer byte being handed to the connection. Reported as the median in
//    microseconds (counter "median_us"; target below 200).
//  - SilentWait: PortGetChar waiting out an 18-tick time-out on a silent line. With
//    process CPU time measured, CPU / Time is the share of a core the wait costs
//    (target below 2 %).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "link/port_line.h"
#include "link/port_table.h"
#include "link/serial_port.h"
#include "platform/hostport/testing/in_process_wire.h"
#include "platform/pc/pc_operations.h"
#include "platform/pc/software_pc.h"

namespace zz {
namespace {

// Wraps the PC end of the wire and notes when a byte arrives and when one leaves.
class TimedConnection final : public hostport::HostConnection {
 public:
  TimedConnection(std::unique_ptr<hostport::HostConnection> inner, pc::Clock& clock)
      : inner_(std::move(inner)), clock_(clock) {}
  void Start(ReceiveHandler handler) override {
    inner_->Start([this, handler](const uint8_t* data, size_t size) {
      arrived_.store(clock_.Now(), std::memory_order_release);
      handler(data, size);
    });
  }
  bool Write(const uint8_t* data, size_t size) override {
    left_.store(clock_.Now(), std::memory_order_release);
    return inner_->Write(data, size);
  }
  void SetLine(const hostport::LineSettings& s) override { inner_->SetLine(s); }
  void SetModemLines(bool dtr, bool rts) override { inner_->SetModemLines(dtr, rts); }
  void Close() override { inner_->Close(); }
  std::string Describe() const override { return inner_->Describe(); }

  int64_t Turnaround() const {
    return left_.load(std::memory_order_acquire) - arrived_.load(std::memory_order_acquire);
  }

 private:
  std::unique_ptr<hostport::HostConnection> inner_;
  pc::Clock& clock_;
  std::atomic<int64_t> arrived_{0};
  std::atomic<int64_t> left_{0};
};

struct Rig {
  Rig() {
    hostport::Wire wire = hostport::MakeInProcessWire();
    peer = std::move(wire.peer);
    auto timed = std::make_unique<TimedConnection>(std::move(wire.pc), clock);
    connection = timed.get();
    pc::PcConfig config;
    config.connect = [&, c = std::make_shared<std::unique_ptr<hostport::HostConnection>>(
                             std::move(timed))](int com) -> hostport::OpenResult {
      if (com != 1 || !*c) return hostport::OpenResult::Failure("no such port");
      return {std::move(*c), {}};
    };
    pc = std::make_unique<pc::SoftwarePc>(std::move(config), clock);
    use = std::make_unique<pc::ScopedPc>(*pc);
    if (PortOpen("COM1", 0, handle) == PortResult::kOk) PortSetLine(handle, 115200, 8, 'N', 1);
  }
  ~Rig() {
    PortClose(handle);
    use.reset();
    pc.reset();
    ResetPortTable();
  }

  pc::RealClock clock;
  std::unique_ptr<hostport::WirePeer> peer;
  TimedConnection* connection = nullptr;
  std::unique_ptr<pc::SoftwarePc> pc;
  std::unique_ptr<pc::ScopedPc> use;
  PortHandle handle = -1;
};

void BM_Turnaround(benchmark::State& state) {
  Rig rig;
  if (rig.handle != 0) {
    state.SkipWithError("COM1 did not open");
    return;
  }
  std::vector<int64_t> samples;
  uint8_t next = 0;
  for (auto _ : state) {
    rig.peer->Send(&next, 1);
    uint8_t byte = 0;
    if (PortGetChar(rig.handle, byte, 18) != GetCharResult::kByte) {
      state.SkipWithError("no byte within a second");
      return;
    }
    PortPutChar(rig.handle, static_cast<uint8_t>(byte + 1));
    samples.push_back(rig.connection->Turnaround());
    rig.peer->ReceiveExactly(1, std::chrono::milliseconds(1000));
    ++next;
  }
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples[samples.size() / 2] / 1000.0;
  state.counters["p99_us"] = samples[samples.size() * 99 / 100] / 1000.0;
}
BENCHMARK(BM_Turnaround)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_SilentWait(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    uint8_t byte;
    benchmark::DoNotOptimize(PortGetChar(rig.handle, byte, 18));
  }
}
BENCHMARK(BM_SilentWait)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zz

BENCHMARK_MAIN();
