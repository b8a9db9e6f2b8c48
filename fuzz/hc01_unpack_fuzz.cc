// Arbitrary bytes as an HC01 stream: decoding must end, stay in bounds, and give the
// same output whether the stream arrives whole or in telegram-sized pieces.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codec/byte_sink.h"
#include "codec/hc01_stream_codec.h"
#include "codec/hc01_unpacker.h"
#include "platform/dos/testing/memory_stream.h"

namespace {

// Damaged streams can expand hugely; enough is enough.
class CappedSink final : public zz::hc01::ByteSink {
 public:
  bool Put(const uint8_t* data, size_t size) override {
    total_ += size;
    for (size_t i = 0; i < size; ++i) hash_ = hash_ * 31 + data[i];
    return total_ < (64u << 20);
  }
  size_t total_ = 0;
  uint64_t hash_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> stream(data, data + size);
  CappedSink whole, pieces;
  auto a = zz::hc01::Unpacker::Create(whole);
  auto b = zz::hc01::Unpacker::Create(pieces);
  if (!a || !b) return 0;
  a->Feed(stream);
  const auto statusWhole = a->Finish();  // keeps the status of a failed Feed
  zz::hc01::Unpacker::Status statusPieces = zz::hc01::Unpacker::Status::kOk;
  for (size_t at = 0; at < size && statusPieces == zz::hc01::Unpacker::Status::kOk; at += 1020) {
    statusPieces = b->Feed({data + at, std::min<size_t>(1020, size - at)});
  }
  statusPieces = b->Finish();
  if (statusWhole != statusPieces || whole.total_ != pieces.total_ ||
      whole.hash_ != pieces.hash_) {
    std::abort();
  }

  // The stream form, with a length that may claim more than there is.
  zz::MemoryStream source{std::vector<uint8_t>(stream)};
  zz::MemoryStream destination;
  destination.SetCapacity(64u << 20);
  const uint32_t length = size > 0 ? static_cast<uint32_t>(size + data[0] % 3) : 0;
  zz::hc01::UnpackStream(source, destination, length);
  return 0;
}
