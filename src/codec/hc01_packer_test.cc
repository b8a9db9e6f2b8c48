#include "codec/hc01_packer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/testing/hc01_reference.h"

namespace zz::hc01 {
namespace {

using testing::NoiseBytes;
using testing::PackByReference;
using testing::TextBytes;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Pack(const std::vector<uint8_t>& input, size_t piece = 0) {
  MemorySink sink;
  auto packer = Packer::Create(sink);
  EXPECT_TRUE(packer);
  if (piece == 0) piece = input.size() + 1;
  for (size_t at = 0; at < input.size(); at += piece) {
    const size_t n = std::min(piece, input.size() - at);
    EXPECT_TRUE(packer->Feed({input.data() + at, n}));
  }
  EXPECT_TRUE(packer->Finish());
  return sink.bytes();
}

TEST(Hc01Packer, WorkedExamples) {
  struct Case {
    std::string input;
    std::vector<uint8_t> stream;
  } cases[] = {
      {"abc", {0x48, 0x43, 0x30, 0x31, 0x30, 0x98, 0x8C, 0x60}},
      {"aaaaaa", {0x48, 0x43, 0x30, 0x31, 0x30, 0xC0, 0x20, 0x20}},
      {"aaaaaaa", {0x48, 0x43, 0x30, 0x31, 0x30, 0xC0, 0x20, 0x26, 0x10}},
      // One byte: the magic and one 9-bit code in two bytes.
      {"A", {0x48, 0x43, 0x30, 0x31, 0x20, 0x80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pack(Bytes(c.input)), c.stream) << c.input;
  }
}

TEST(Hc01Packer, EmptyInputWritesNothing) {
  MemorySink sink;
  auto packer = Packer::Create(sink);
  ASSERT_TRUE(packer);
  EXPECT_TRUE(packer->Feed({}));
  EXPECT_TRUE(packer->Finish());
  EXPECT_FALSE(packer->SawInput());
  EXPECT_TRUE(sink.bytes().empty());
}

// Runs of one byte, with lengths that vary, between pieces of noise: long strings, and
// strings that end wherever a run ends.
std::vector<uint8_t> RunsAndNoise(size_t size) {
  std::vector<uint8_t> out;
  const auto noise = NoiseBytes(size, 4242);
  for (size_t i = 0; out.size() < size; ++i) {
    out.insert(out.end(), 1 + noise[i] % 200, static_cast<uint8_t>('a' + i % 7));
    out.insert(out.end(), noise.begin() + i, noise.begin() + i + noise[i + 1] % 16);
  }
  out.resize(size);
  return out;
}

// The packer must be the plain encoder, whatever the piece sizes, across many
// dictionary restarts and hash collisions.
TEST(Hc01Packer, MatchesPlainEncoderAcrossRestarts) {
  struct Case {
    const char* name;
    std::vector<uint8_t> input;
  } cases[] = {
      {"noise", NoiseBytes(70000)},
      {"text", TextBytes(300000)},
      {"one byte repeated", std::vector<uint8_t>(200000, 'x')},
      {"short noise", NoiseBytes(5000, 99)},
      {"runs and noise", RunsAndNoise(400000)},
      // Strings of up to a whole dictionary's length, and a restart in their midst.
      {"one byte, past a restart", std::vector<uint8_t>(7500000, 0)},
      // Hundreds of restarts, with both probes taken often.
      {"long noise", NoiseBytes(1500000, 3)},
  };
  for (const Case& c : cases) {
    const auto expected = PackByReference(c.input).stream;
    EXPECT_EQ(Pack(c.input), expected) << c.name;
    if (c.input.size() > 500000) continue;  // the pieces cost time, not coverage
    EXPECT_EQ(Pack(c.input, 1), expected) << c.name;
    EXPECT_EQ(Pack(c.input, 4093), expected) << c.name;
  }
}

// One packer coding stream after stream: each as the plain encoder codes it alone, also
// after a stream that ended mid-dictionary, one that restarted it, and an empty one.
TEST(Hc01Packer, StreamsInTurnMatchThePlainEncoder) {
  const std::vector<std::vector<uint8_t>> inputs = {
      Bytes("N10 G01 X5\n"), TextBytes(30000), {}, NoiseBytes(9000, 7), Bytes("abc"),
      std::vector<uint8_t>(5000, 'x'), TextBytes(700)};
  MemorySink first;
  auto packer = Packer::Create(first);
  ASSERT_TRUE(packer);
  for (const auto& input : inputs) {
    MemorySink sink;
    packer->Begin(sink);
    EXPECT_TRUE(packer->Feed(input));
    EXPECT_TRUE(packer->Finish());
    EXPECT_EQ(sink.bytes(), input.empty() ? std::vector<uint8_t>{} : PackByReference(input).stream)
        << input.size() << " bytes";
  }
}

TEST(Hc01Packer, FirstCodeAfterRestartStaysTwelveBits) {
  const auto reference = PackByReference(NoiseBytes(20000));
  // Codes 2..3841 define strings 257..4095 (the last one wraps to 256).
  const auto& codes = reference.codes;
  ASSERT_GT(codes.size(), 3900u);
  EXPECT_EQ(codes[0].second, 9u);
  EXPECT_EQ(codes[256].second, 9u);   // written with next code 512
  EXPECT_EQ(codes[257].second, 10u);  // next code 513
  EXPECT_EQ(codes[3839].second, 12u);  // defines 4095
  EXPECT_EQ(codes[3840].second, 12u);  // next code back at 256
  EXPECT_EQ(codes[3841].second, 9u);   // next code 257
  EXPECT_LT(codes[3840].first, 256u);  // the hash was cleared: a single byte
  EXPECT_EQ(Pack(NoiseBytes(20000)), reference.stream);
}

class RefusingSink : public ByteSink {
 public:
  bool Put(const uint8_t*, size_t) override { return false; }
};

TEST(Hc01Packer, RefusedOutputIsReported) {
  RefusingSink sink;
  auto packer = Packer::Create(sink);
  ASSERT_TRUE(packer);
  const auto input = NoiseBytes(100000);
  EXPECT_FALSE(packer->Feed(input));
  EXPECT_TRUE(packer->Failed());
  EXPECT_FALSE(packer->Finish());
}

}  // namespace
}  // namespace zz::hc01
