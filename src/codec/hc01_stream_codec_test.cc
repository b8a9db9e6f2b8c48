/*
 * Checks PackStream and UnpackStream between in-memory streams: the result they give, the bytes
 * they write and where they leave the source. Packed data comes from PackByReference or short
 * literals, so neither direction is checked against the other. Small destination capacities force
 * the write failures.
 */
#include "codec/hc01_stream_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/testing/hc01_reference.h"
#include "platform/dos/testing/memory_stream.h"

namespace zz::hc01 {
namespace {

using hc01::testing::PackByReference;
using hc01::testing::TextBytes;

std::string Str(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

TEST(PackStream, PacksToTheEndOfTheSource) {
  MemoryStream source("xxabcabc");
  // Packing starts at the current position, so the two leading x bytes are absent from the
  // expected stream.
  source.Seek(2, dos::SeekFrom::kStart);
  MemoryStream destination;
  EXPECT_EQ(PackStream(source, destination), PackResult::kDone);
  EXPECT_EQ(destination.Text(), Str(PackByReference({'a', 'b', 'c', 'a', 'b', 'c'}).stream));
}

TEST(PackStream, EmptySourceWritesNothing) {
  MemoryStream source;
  MemoryStream destination;
  EXPECT_EQ(PackStream(source, destination), PackResult::kSourceEmpty);
  EXPECT_TRUE(destination.bytes().empty());
}

TEST(PackStream, FullDestinationIsAWriteFailure) {
  const auto input = TextBytes(200000);
  // 0 and 3 cannot hold the four-byte magic; 5000 can, and fails on later output.
  for (size_t capacity : {size_t{0}, size_t{3}, size_t{5000}}) {
    MemoryStream source{std::vector<uint8_t>(input)};
    MemoryStream destination;
    destination.SetCapacity(capacity);
    EXPECT_EQ(PackStream(source, destination), PackResult::kWriteFailed) << capacity;
  }
}

TEST(UnpackStream, ReadsExactlyTheStreamLength) {
  const auto packed = PackByReference(TextBytes(50000)).stream;
  // Each read is capped at what remains of the length, so NEXT must stay unread.
  std::string archive = "head" + Str(packed) + "NEXT";
  MemoryStream source(archive);
  source.Seek(4, dos::SeekFrom::kStart);
  MemoryStream destination;
  EXPECT_EQ(UnpackStream(source, destination, static_cast<uint32_t>(packed.size())),
            UnpackResult::kDone);
  EXPECT_EQ(destination.bytes(), TextBytes(50000));
  EXPECT_EQ(source.Tell(), static_cast<int64_t>(4 + packed.size()));
}

TEST(UnpackStream, ResultsForBadHeadersAndLengths) {
  // Length 0 returns before any read, and a bare header decodes to nothing. The last case holds
  // the 9-bit codes 97 and 258; the next free code is then 256, so 258 counts as damage.
  struct Case {
    std::string source;
    uint32_t length;
    UnpackResult result;
  } cases[] = {
      {"", 0, UnpackResult::kDone},            // an empty file: nothing to read
      {"HC01", 0, UnpackResult::kDone},
      {"HC01", 4, UnpackResult::kDone},
      {"HC", 4, UnpackResult::kReadFailed},    // header cut short by the file
      {"HC01xx", 2, UnpackResult::kReadFailed},  // header cut short by the length
      {"QMX BACKUP", 10, UnpackResult::kNotPacked},
      {std::string("HC01\x30\xC0\x80", 7), 7, UnpackResult::kDamaged},
  };
  for (const Case& c : cases) {
    MemoryStream source(c.source);
    MemoryStream destination;
    EXPECT_EQ(UnpackStream(source, destination, c.length), c.result) << c.source;
  }
}

TEST(UnpackStream, LengthBeyondTheSourceEndsAtItsEnd) {
  const auto input = TextBytes(10000);
  MemoryStream source(PackByReference(input).stream);
  MemoryStream destination;
  // The length never runs out here: a short read with the source at its end stops the loop.
  EXPECT_EQ(UnpackStream(source, destination, 0xFFFFFFFF), UnpackResult::kDone);
  EXPECT_EQ(destination.bytes(), input);
}

TEST(UnpackStream, FullDestinationIsAWriteFailure) {
  MemoryStream source(PackByReference(TextBytes(300000)).stream);
  MemoryStream destination;
  // The 300000 decoded bytes fit in the unpacker's buffer, so the refusal first shows in Finish,
  // not in Feed.
  destination.SetCapacity(1000);
  EXPECT_EQ(UnpackStream(source, destination, 0xFFFFFFFF), UnpackResult::kWriteFailed);
}

}  // namespace
}  // namespace zz::hc01
