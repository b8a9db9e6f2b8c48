#include "codec/hc01_stream_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "codec/byte_sink.h"
#include "codec/testing/hc01_reference.h"

namespace zz::hc01 {
namespace {

using testing::NoiseBytes;
using testing::PackByReference;
using testing::TextBytes;

// Fed in telegram-sized pieces, as a fetch receives it.
std::optional<uint64_t> Check(const std::vector<uint8_t>& stream, size_t piece = 1020) {
  auto check = StreamCheck::Create();
  EXPECT_TRUE(check);
  for (size_t at = 0; at < stream.size(); at += piece) {
    check->Feed({stream.data() + at, std::min(piece, stream.size() - at)});
  }
  return check->Finish();
}

TEST(Hc01StreamCheck, CleanStreamsGiveTheirUnpackedSize) {
  for (const auto& input : {TextBytes(70000), NoiseBytes(5000), std::vector<uint8_t>(1, 'A')}) {
    const auto stream = PackByReference(input).stream;
    EXPECT_EQ(Check(stream), input.size());
    EXPECT_EQ(Check(stream, 1), input.size());
  }
  EXPECT_EQ(Check({}), 0u);
}

TEST(Hc01StreamCheck, CountsTheLineFeedsItUnpacks) {
  for (const auto& input : {TextBytes(70000), NoiseBytes(5000), std::vector<uint8_t>(1, '\n')}) {
    auto check = StreamCheck::Create();
    ASSERT_TRUE(check);
    const auto stream = PackByReference(input).stream;
    for (size_t at = 0; at < stream.size(); at += 7) {
      check->Feed({stream.data() + at, std::min<size_t>(7, stream.size() - at)});
    }
    ASSERT_EQ(check->Finish(), input.size());
    EXPECT_EQ(check->LineFeeds(), static_cast<uint64_t>(std::count(input.begin(), input.end(), '\n')));
  }
}

TEST(Hc01StreamCheck, WrongOrCutMagicIsNoStream) {
  EXPECT_EQ(Check({'H', 'C', '0', '2', 0x30, 0x98}), std::nullopt);
  EXPECT_EQ(Check({'H', 'C', '0'}), std::nullopt);
}

std::vector<uint8_t> Unpacked(const std::vector<uint8_t>& stream) {
  MemorySink sink;
  auto unpacker = Unpacker::Create(sink);
  EXPECT_TRUE(unpacker);
  unpacker->Feed(stream);
  unpacker->Finish();
  return sink.bytes();
}

// The case the check is for: one byte 00h lost on the line, which a block's XOR check
// cannot see. Whichever goes, the stream no longer unpacks to the file's size, unless
// it was padding and the stream still unpacks to the file itself.
TEST(Hc01StreamCheck, EveryLostZeroByteIsFoundOrHarmless) {
  for (const auto& input : {TextBytes(6000), NoiseBytes(2000, 3), std::vector<uint8_t>(5000, 0)}) {
    const auto stream = PackByReference(input).stream;
    int zeros = 0;
    for (size_t lost = 0; lost < stream.size(); ++lost) {
      if (stream[lost] != 0) continue;
      ++zeros;
      std::vector<uint8_t> damaged = stream;
      damaged.erase(damaged.begin() + static_cast<ptrdiff_t>(lost));
      if (Check(damaged) != input.size()) continue;
      EXPECT_EQ(Unpacked(damaged), input) << "byte " << lost << " of " << stream.size();
    }
    EXPECT_GT(zeros, 0);
  }
}

}  // namespace
}  // namespace zz::hc01
