// The reordering of a restore list: it must stay linear in the list's length. A list
// of floppy media with a system file now and then, as a full backup writes it.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "operations/restore_order.h"

namespace {

std::deque<std::string> FloppyList(int entries) {
  std::deque<std::string> list = {"QMX BACKUP List File - Version 1.0", "[PATH]", "FULL DISK"};
  for (int i = 0; i < entries; ++i) {
    if (i % 500 == 0) {
      list.emplace_back("[MEDIUM]");
      list.push_back("Disk #" + std::to_string(i / 500 + 1));
      list.emplace_back("[BACKUPLIST]");
    }
    const char* extension = i % 97 == 0 ? ".SYS" : i % 89 == 0 ? ".DES" : ".H";
    list.push_back("QMX:\\PROG\\P" + std::to_string(i) + extension + "\t\t" +
                   std::to_string(1000 + i));
  }
  return list;
}

void BM_BuildRestoreOrder(benchmark::State& state) {
  const std::deque<std::string> original = FloppyList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::deque<std::string> list = original;
    state.ResumeTiming();
    benchmark::DoNotOptimize(zz::BuildRestoreOrder(list));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildRestoreOrder)->RangeMultiplier(4)->Range(2500, 160000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
