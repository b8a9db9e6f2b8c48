#include "pcfiles/hc01_unpacker.h"

#include <algorithm>
#include <new>

#include "pcfiles/hc01_format.h"

namespace zz::hc01 {

namespace {
constexpr size_t kOutputSize = 64 * 1024;
static_assert(kOutputSize > 2 * kMaxStringLength);
}  // namespace

struct Unpacker::Tables {
  uint16_t prefix[kCodeCount];
  uint8_t suffix[kCodeCount];
  // Length of each string, so that it can be written back to front in place.
  uint16_t length[kCodeCount];
  uint8_t output[kOutputSize];
};

std::unique_ptr<Unpacker> Unpacker::Create(ByteSink& sink) {
  std::unique_ptr<Tables> tables(new (std::nothrow) Tables);
  if (!tables) return nullptr;
  return std::unique_ptr<Unpacker>(new (std::nothrow) Unpacker(sink, std::move(tables)));
}

Unpacker::Unpacker(ByteSink& sink, std::unique_ptr<Tables> tables)
    : sink_(sink), tables_(std::move(tables)) {
  Tables& t = *tables_;
  for (unsigned c = 0; c < kCodeCount; ++c) {
    t.prefix[c] = 0;
    t.suffix[c] = static_cast<uint8_t>(c);
    t.length[c] = 1;
  }
  nextCode_ = kFirstString;
  width_ = kMinWidth;
}

Unpacker::~Unpacker() = default;

bool Unpacker::FlushOutput() {
  if (outUsed_ != 0 && !sink_.Put(tables_->output, outUsed_)) {
    status_ = Status::kSinkFailed;
    return false;
  }
  outUsed_ = 0;
  return true;
}

bool Unpacker::TakeCode(unsigned code) {
  Tables& t = *tables_;
  if (outUsed_ > kOutputSize - kMaxStringLength - 1 && !FlushOutput()) return false;
  if (!haveOld_) {
    // The first code of a stream has nothing to extend; the encoder's first code is
    // always a single byte, but a damaged stream may start with anything.
    if (code >= nextCode_) {
      status_ = Status::kDamaged;
      return false;
    }
    t.output[outUsed_++] = static_cast<uint8_t>(code);
    firstByte_ = static_cast<uint8_t>(code);
    old_ = code;
    haveOld_ = true;
    return true;
  }
  if (code > nextCode_) {
    status_ = Status::kDamaged;
    return false;
  }
  const unsigned newLength = t.length[old_] + 1u;
  if (code == nextCode_) {
    // The string being defined right now: old's string plus its own first byte.
    if (newLength > kMaxStringLength) {
      status_ = Status::kDamaged;
      return false;
    }
    t.prefix[code] = static_cast<uint16_t>(old_);
    t.suffix[code] = firstByte_;
    t.length[code] = static_cast<uint16_t>(newLength);
  }
  // Write the string back to front: suffixes down the prefix chain.
  const unsigned length = t.length[code];
  uint8_t* const out = t.output + outUsed_;
  unsigned c = code;
  for (unsigned i = length - 1; i > 0; --i) {
    out[i] = t.suffix[c];
    c = t.prefix[c];
  }
  out[0] = t.suffix[c];
  outUsed_ += length;
  firstByte_ = out[0];
  if (code != nextCode_) {
    if (newLength > kMaxStringLength) {
      status_ = Status::kDamaged;
      return false;
    }
    t.prefix[nextCode_] = static_cast<uint16_t>(old_);
    t.suffix[nextCode_] = firstByte_;
    t.length[nextCode_] = static_cast<uint16_t>(newLength);
  }
  if (++nextCode_ > kLastCode) nextCode_ = kFirstString;
  old_ = code;
  return true;
}

Unpacker::Status Unpacker::Feed(std::span<const uint8_t> input) {
  if (status_ != Status::kOk) return status_;
  const uint8_t* p = input.data();
  const uint8_t* const end = p + input.size();
  while (headerSeen_ < kMagicSize && p != end) {
    if (*p++ != kMagic[headerSeen_++]) {
      status_ = Status::kNotHc01;
      return status_;
    }
  }
  while (p != end) {
    bits_ = (bits_ << 8) | *p++;
    pendingBits_ += 8;
    // After a restart lowers the width, two codes can be complete at once.
    while (pendingBits_ >= (width_ = WidthFor(nextCode_, width_, 0))) {
      pendingBits_ -= width_;
      if (!TakeCode((bits_ >> pendingBits_) & ((1u << width_) - 1))) return status_;
    }
  }
  return status_;
}

Unpacker::Status Unpacker::Finish() {
  // Bytes decoded before damage are handed over too.
  if (status_ != Status::kSinkFailed) {
    const Status before = status_;
    if (FlushOutput()) status_ = before;
  }
  return status_;
}

}  // namespace zz::hc01
