// HC01 packing and unpacking throughput on 20 MB inputs, text-like and random.
// bench/hc01_compare.sh runs this beside ncompress on the same files and reports the
// ratios. Inputs come from $HC01_BENCH_TEXT and $HC01_BENCH_RANDOM, or are generated;
// `hc01_bench --write-inputs DIR` writes the generated ones for the comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/byte_sink.h"
#include "codec/hc01_packer.h"
#include "codec/hc01_unpacker.h"

namespace {

// 20 * 2^20 = 20,971,520 bytes. It sizes generated inputs only; a loaded file keeps its own
// length, so the benchmarks work from input.size().
constexpr size_t kInputSize = 20u << 20;

// Stores no output, so the timings carry little beyond the codec's own work. Put returns true
// whatever arrives, and the last byte is kept to give the optimiser a visible result.
class CountingSink final : public zz::hc01::ByteSink {
 public:
  bool Put(const uint8_t* data, size_t size) override {
    bytes += size;
    // An empty piece keeps the earlier byte, since data[size - 1] would lie outside it.
    last = size ? data[size - 1] : last;
    return true;
  }
  size_t bytes = 0;
  uint8_t last = 0;
};

// Xorshift generator that advances the caller's state in place. The state must not start at zero,
// because it would stay zero; the fixed seeds make the generated inputs repeatable.
uint32_t Next(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// NC program lines with numbered blocks, axis words and comments.
std::vector<uint8_t> TextLike() {
  static const char* const kWords[] = {"G00", "G01", "G02", "G90", "M03", "M05", "M30",
                                       "T01", "(SCHRUPPEN)", "(KONTUR AUSSEN)"};
  std::vector<uint8_t> out;
  // The loop may overshoot by part of a line, and the spare 128 bytes hold that without a
  // reallocation.
  out.reserve(kInputSize + 128);
  uint32_t x = 2463534242u;
  for (unsigned line = 10; out.size() < kInputSize; line += 10) {
    std::string s = "N" + std::to_string(line) + " " + kWords[Next(x) % 10];
    for (const char* axis : {" X", " Y", " Z"}) {
      if (Next(x) % 3 == 0) continue;
      // A draw of 87655 gives v = -12345, written as "-12.345"; std::abs keeps a second minus sign
      // out of the fraction.
      const int v = static_cast<int>(Next(x) % 200000) - 100000;
      s += axis + std::to_string(v / 1000) + "." + std::to_string(std::abs(v) % 1000);
    }
    if (Next(x) % 4 == 0) s += " F" + std::to_string(100 * (Next(x) % 40 + 1));
    s += "\n";
    out.insert(out.end(), s.begin(), s.end());
  }
  // Cuts the last line wherever the size limit falls.
  out.resize(kInputSize);
  return out;
}

std::vector<uint8_t> RandomBytes() {
  std::vector<uint8_t> out(kInputSize);
  uint32_t x = 88172645u;
  for (auto& b : out) b = static_cast<uint8_t>(Next(x) >> 24);
  return out;
}

// An unset variable, an unreadable file and an empty one all fall back to the generator, without a
// message.
std::vector<uint8_t> Load(const char* variable, std::vector<uint8_t> (*make)()) {
  if (const char* path = std::getenv(variable)) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!bytes.empty()) return bytes;
  }
  return make();
}

// The first call prepares both inputs, whichever kind is asked for. The benchmarks make it before
// their timed loops, and the references stay valid until the program exits.
const std::vector<uint8_t>& Input(int kind) {
  static const std::vector<uint8_t> text = Load("HC01_BENCH_TEXT", TextLike);
  static const std::vector<uint8_t> random = Load("HC01_BENCH_RANDOM", RandomBytes);
  return kind == 0 ? text : random;
}

std::vector<uint8_t> Packed(const std::vector<uint8_t>& input) {
  zz::hc01::MemorySink sink;
  auto packer = zz::hc01::Packer::Create(sink);
  packer->Feed(input);
  packer->Finish();
  return sink.bytes();
}

// Each iteration builds a new packer, so its creation and Finish are timed along with Feed. The
// ratio is packed size over input size: 5 MB from 20 MB gives 0.25.
void BM_Pack(benchmark::State& state, int kind) {
  const auto& input = Input(kind);
  size_t packed = 0;
  for (auto _ : state) {
    CountingSink sink;
    auto packer = zz::hc01::Packer::Create(sink);
    packer->Feed(input);
    packer->Finish();
    packed = sink.bytes;
    benchmark::DoNotOptimize(sink.last);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input.size());
}

void BM_Unpack(benchmark::State& state, int kind) {
  const auto& input = Input(kind);
  // Packed once ahead of the loop, so packing does not count towards the unpacking time.
  const std::vector<uint8_t> stream = Packed(input);
  for (auto _ : state) {
    CountingSink sink;
    auto unpacker = zz::hc01::Unpacker::Create(sink);
    unpacker->Feed(stream);
    unpacker->Finish();
    // Compares lengths only; changed bytes in an output of the right length would go unnoticed.
    if (sink.bytes != input.size()) state.SkipWithError("round trip lost bytes");
    benchmark::DoNotOptimize(sink.last);
  }
  // Counted in unpacked bytes, as the comparison counts ncompress.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

BENCHMARK_CAPTURE(BM_Pack, text, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pack, random, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Unpack, text, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Unpack, random, 1)->Unit(benchmark::kMillisecond);

// Takes the bytes from Input, so files named in the environment are copied out in place of
// generated data. The directory must already exist, as ofstream does not create it.
bool WriteInputs(const std::string& dir) {
  for (int kind : {0, 1}) {
    std::ofstream out(dir + (kind == 0 ? "/text.bin" : "/random.bin"), std::ios::binary);
    const auto& bytes = Input(kind);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before the benchmark library sees the arguments, so writing the inputs runs no
  // benchmark.
  if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0) {
    return WriteInputs(argv[2]) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
