#include "codec/hc01_stream_codec.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "codec/hc01_format.h"
#include "codec/hc01_packer.h"
#include "codec/hc01_unpacker.h"
#include "codec/stream_byte_sink.h"

namespace zz::hc01 {

namespace {

// Large reads keep the system calls few; below the allocator's mmap threshold, so that a
// run of many small files does not map and unmap a buffer for each.
constexpr size_t kReadSize = 64 * 1024;

// A short read is the end of the source only when the stream says so.
bool ReadFailed(const dos::Stream& stream, size_t got, size_t asked) {
  return got < asked && !stream.AtEnd();
}

UnpackResult UnpackResultFor(Unpacker::Status status) {
  switch (status) {
    case Unpacker::Status::kOk: return UnpackResult::kDone;
    case Unpacker::Status::kNotHc01: return UnpackResult::kNotPacked;
    case Unpacker::Status::kDamaged: return UnpackResult::kDamaged;
    case Unpacker::Status::kSinkFailed: return UnpackResult::kWriteFailed;
  }
  return UnpackResult::kDamaged;
}

}  // namespace

PackResult PackStream(dos::Stream& source, dos::Stream& destination,
                      std::unique_ptr<Packer>* reused) {
  StreamByteSink sink(destination);
  std::unique_ptr<Packer> own;
  std::unique_ptr<Packer>& packer = reused != nullptr ? *reused : own;
  if (packer) {
    packer->Begin(sink);
  } else {
    packer = Packer::Create(sink);
  }
  std::vector<uint8_t> buffer;
  if (!packer) return PackResult::kNoMemory;
  try {
    buffer.resize(kReadSize);
  } catch (const std::bad_alloc&) {
    return PackResult::kNoMemory;
  }
  for (;;) {
    const size_t got = source.Read(buffer.data(), buffer.size());
    if (got > 0 && !packer->Feed({buffer.data(), got})) return PackResult::kWriteFailed;
    if (got < buffer.size()) {
      if (ReadFailed(source, got, buffer.size())) return PackResult::kReadFailed;
      break;
    }
  }
  if (!packer->SawInput()) return PackResult::kSourceEmpty;
  return packer->Finish() ? PackResult::kDone : PackResult::kWriteFailed;
}

UnpackResult UnpackStream(dos::Stream& source, dos::Stream& destination, uint32_t length) {
  StreamByteSink sink(destination);
  std::unique_ptr<Unpacker> unpacker = Unpacker::Create(sink);
  std::vector<uint8_t> buffer;
  if (!unpacker) return UnpackResult::kNoMemory;
  try {
    buffer.resize(kReadSize);
  } catch (const std::bad_alloc&) {
    return UnpackResult::kNoMemory;
  }
  if (length == 0) return UnpackResult::kDone;
  // The header must lie within the stream; reading past it would take the next
  // file's bytes for packed data.
  if (length < hc01::kMagicSize) return UnpackResult::kReadFailed;
  uint8_t header[hc01::kMagicSize];
  if (source.Read(header, sizeof header) != sizeof header) return UnpackResult::kReadFailed;
  Unpacker::Status status = unpacker->Feed(header);
  if (status != Unpacker::Status::kOk) return UnpackResultFor(status);
  uint32_t remaining = length - static_cast<uint32_t>(hc01::kMagicSize);
  while (remaining > 0) {
    const size_t asked = std::min<size_t>(buffer.size(), remaining);
    const size_t got = source.Read(buffer.data(), asked);
    remaining -= static_cast<uint32_t>(got);
    status = unpacker->Feed({buffer.data(), got});
    if (status != Unpacker::Status::kOk) {
      unpacker->Finish();  // what was decoded before the damage stays written
      return UnpackResultFor(status);
    }
    if (got < asked) {
      if (ReadFailed(source, got, asked)) {
        unpacker->Finish();
        return UnpackResult::kReadFailed;
      }
      break;
    }
  }
  return UnpackResultFor(unpacker->Finish());
}

}  // namespace zz::hc01
