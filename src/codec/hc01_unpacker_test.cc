#include "codec/hc01_unpacker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/hc01_packer.h"
#include "codec/testing/hc01_reference.h"

namespace zz::hc01 {
namespace {

using testing::NoiseBytes;
using testing::PackByReference;
using testing::TextBytes;
using Status = Unpacker::Status;

struct Unpacked {
  std::vector<uint8_t> bytes;
  Status status;
};

Unpacked Unpack(const std::vector<uint8_t>& stream, size_t piece = 0) {
  MemorySink sink;
  auto unpacker = Unpacker::Create(sink);
  EXPECT_TRUE(unpacker);
  if (piece == 0) piece = stream.size() + 1;
  Status status = Status::kOk;
  for (size_t at = 0; at < stream.size() && status == Status::kOk; at += piece) {
    status = unpacker->Feed({stream.data() + at, std::min(piece, stream.size() - at)});
  }
  status = unpacker->Finish();
  return {sink.bytes(), status};
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Hc01Unpacker, WorkedExamples) {
  EXPECT_EQ(Unpack({0x48, 0x43, 0x30, 0x31, 0x30, 0x98, 0x8C, 0x60}).bytes, Bytes("abc"));
  EXPECT_EQ(Unpack({0x48, 0x43, 0x30, 0x31, 0x30, 0xC0, 0x20, 0x20}).bytes,
            Bytes("aaaaaa"));
  EXPECT_EQ(Unpack({0x48, 0x43, 0x30, 0x31, 0x30, 0xC0, 0x20, 0x26, 0x10}).bytes,
            Bytes("aaaaaaa"));
}

TEST(Hc01Unpacker, RoundTripsAcrossRestartsInAnyPieces) {
  const std::vector<std::vector<uint8_t>> inputs = {
      NoiseBytes(80000), TextBytes(400000),
      std::vector<uint8_t>(300000, 0),  // long runs: the code being defined is read
      Bytes("A"), NoiseBytes(3900, 5)};
  for (const auto& input : inputs) {
    const auto stream = PackByReference(input).stream;
    for (size_t piece : {size_t{0}, size_t{1}, size_t{3}, size_t{1021}}) {
      const Unpacked out = Unpack(stream, piece);
      EXPECT_EQ(out.status, Status::kOk);
      EXPECT_EQ(out.bytes, input) << "input " << input.size() << " piece " << piece;
    }
  }
}

// More output than the unpacker's buffer holds: strings are copied from the history
// kept across each hand-over of the buffer.
TEST(Hc01Unpacker, RoundTripsPastItsBuffer) {
  const auto input = TextBytes(3000000, 31);
  const auto stream = PackByReference(input).stream;
  for (size_t piece : {size_t{0}, size_t{4093}}) {
    const Unpacked out = Unpack(stream, piece);
    EXPECT_EQ(out.status, Status::kOk);
    EXPECT_EQ(out.bytes, input) << "piece " << piece;
  }
}

// One run of a byte makes each new string one longer than the last, so 7.4 million
// bytes define the longest strings a dictionary generation can hold, then restart.
TEST(Hc01Unpacker, LongestStringsSurvive) {
  const std::vector<uint8_t> input(8000000, 'q');
  MemorySink sink;
  auto packer = Packer::Create(sink);
  ASSERT_TRUE(packer->Feed(input));
  ASSERT_TRUE(packer->Finish());
  const Unpacked out = Unpack(sink.bytes());
  EXPECT_EQ(out.status, Status::kOk);
  EXPECT_EQ(out.bytes, input);
}

TEST(Hc01Unpacker, StreamCutAnywhereEndsQuietlyWithAPrefix) {
  const auto input = TextBytes(9000);
  const auto stream = PackByReference(input).stream;
  for (size_t cut = 0; cut <= stream.size(); cut += 7) {
    const Unpacked out = Unpack({stream.begin(), stream.begin() + cut});
    EXPECT_EQ(out.status, Status::kOk) << cut;
    ASSERT_LE(out.bytes.size(), input.size());
    EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), input.begin())) << cut;
  }
}

TEST(Hc01Unpacker, RejectsForeignHeader) {
  EXPECT_EQ(Unpack(Bytes("HC02xyz")).status, Status::kNotHc01);
  EXPECT_EQ(Unpack(Bytes("hc01")).status, Status::kNotHc01);
  EXPECT_TRUE(Unpack(Bytes("HC02xyz")).bytes.empty());
}

TEST(Hc01Unpacker, CodeAboveNextCodeStopsAndKeepsOutput) {
  // 'a' (97), then 258 while the next code is 256: damage.
  // 97 = 0 0110 0001, 258 = 1 0000 0010 -> 00110000 11000000 10xxxxxx
  const Unpacked out = Unpack({'H', 'C', '0', '1', 0x30, 0xC0, 0x80});
  EXPECT_EQ(out.status, Status::kDamaged);
  EXPECT_EQ(out.bytes, Bytes("a"));
  // A first code that is not a single byte.
  EXPECT_EQ(Unpack({'H', 'C', '0', '1', 0x80, 0x00}).status, Status::kDamaged);
}

// Damaged streams may chain strings across dictionary generations; decoding must stay
// bounded and never read outside the tables.
TEST(Hc01Unpacker, FlippedBitsNeverHang) {
  const auto good = PackByReference(NoiseBytes(30000)).stream;
  for (size_t i = 4; i < good.size(); i += 97) {
    auto bad = good;
    bad[i] ^= static_cast<uint8_t>(1u << (i % 8));
    const Unpacked out = Unpack(bad);
    EXPECT_LE(out.bytes.size(), good.size() * 4097);
  }
}

}  // namespace
}  // namespace zz::hc01
