#include "codec/hc01_unpacker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codec/big_endian.h"
#include "codec/hc01_format.h"

namespace zz::hc01 {

namespace {

constexpr size_t kHistory = 256 * 1024;
constexpr size_t kBufferSize = 1024 * 1024;
constexpr size_t kSlack = 16;  // short strings are copied 16 bytes at a time
constexpr uint64_t kGone = 0xFFFFFFFFFFFF;  // a position no longer in the buffer
// Room kept for the longest string before each code.
constexpr size_t kFlushAt = kBufferSize - kMaxStringLength - 2 * kSlack;
static_assert(kHistory + kMaxStringLength < kFlushAt);

// The decoder's width is a function of the next code (see hc01_format.h).
inline unsigned DecoderWidth(unsigned nextCode) {
  return kMinWidth + (nextCode >= 512) + (nextCode >= 1024) + (nextCode >= 2048);
}

// Copies `length` bytes that end at or before `to`; reads and writes up to kSlack
// bytes more, within the buffer.
inline void CopyString(uint8_t* to, const uint8_t* from, size_t length) {
  if (length <= kSlack) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + 8, &b, 8);
  } else {
    std::memcpy(to, from, length);
  }
}

}  // namespace

struct Unpacker::Tables {
  // Where each string was defined in the output (above) and its length (low 16 bits),
  // so that one load finds a string.
  uint64_t placed[kCodeCount];
  // Prefix code (above) and suffix byte (low 8 bits), for strings beyond the history.
  uint32_t chain[kCodeCount];
  uint8_t buffer[kBufferSize];
};

std::unique_ptr<Unpacker> Unpacker::Create(ByteSink& sink) {
  // Zeroed memory: the 16-byte copies may read a little beyond the output so far, and
  // fresh pages come zeroed without being touched.
  TablesPtr tables(static_cast<Tables*>(std::calloc(1, sizeof(Tables))));
  if (!tables) return nullptr;
  return std::unique_ptr<Unpacker>(new (std::nothrow) Unpacker(sink, std::move(tables)));
}

void Unpacker::FreeTables::operator()(Tables* tables) const { std::free(tables); }

Unpacker::Unpacker(ByteSink& sink, TablesPtr tables)
    : sink_(sink), tables_(std::move(tables)) {
  Tables& t = *tables_;
  for (unsigned c = 0; c < kCodeCount; ++c) {
    t.placed[c] = (kGone << 16) | 1;
    t.chain[c] = c;
  }
  nextCode_ = kFirstString;
}

Unpacker::~Unpacker() = default;

bool Unpacker::Flush(bool keepHistory) {
  Tables& t = *tables_;
  if (used_ > handedOver_ && !sink_.Put(t.buffer + handedOver_, used_ - handedOver_)) {
    status_ = Status::kSinkFailed;
    return false;
  }
  handedOver_ = used_;
  if (keepHistory && used_ > kHistory) {
    // Keep the most recent output; strings defined before it are gone from the
    // buffer and are rebuilt from their prefix chains.
    const size_t drop = used_ - kHistory;
    std::memmove(t.buffer, t.buffer + drop, kHistory);
    for (uint64_t& where : t.placed) {
      const uint64_t at = where >> 16;
      where = at >= drop && at != kGone ? ((at - drop) << 16) | (where & 0xFFFF)
                                        : (kGone << 16) | (where & 0xFFFF);
    }
    used_ = handedOver_ = kHistory;
  }
  return true;
}

bool Unpacker::TakeFirstCode(const uint8_t*& p, const uint8_t* end) {
  // Nine bits, read byte by byte; the first code has nothing to extend, and an
  // encoder's is always a single byte.
  while (pendingBits_ < kMinWidth && p != end) {
    bits_ |= uint64_t{*p++} << (56 - pendingBits_);
    pendingBits_ += 8;
  }
  if (pendingBits_ < kMinWidth) return false;
  const unsigned code = static_cast<unsigned>(bits_ >> (64 - kMinWidth));
  bits_ <<= kMinWidth;
  pendingBits_ -= kMinWidth;
  if (code >= kFirstString) {
    status_ = Status::kDamaged;
    return false;
  }
  tables_->buffer[used_] = static_cast<uint8_t>(code);
  used_ += 1;
  old_ = code;
  oldLength_ = 1;
  haveOld_ = true;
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
  if (!haveOld_ && !TakeFirstCode(p, end)) return status_;
  // Everything the loop touches lives in locals: the byte stores to the output could
  // alias members, and would make the compiler reload them after every byte.
  Tables& t = *tables_;
  uint8_t* const buffer = t.buffer;
  uint64_t* const placed = t.placed;
  uint32_t* const chain = t.chain;
  uint64_t bits = bits_;
  unsigned pending = pendingBits_;
  unsigned next = nextCode_;
  unsigned old = old_;
  unsigned oldLength = oldLength_;
  size_t used = used_;
  Status status = Status::kOk;
  while (status == Status::kOk) {
    // Refill: eight bytes at once, keeping whole bytes only; near the end of the
    // piece, byte by byte. The bits are kept left-aligned.
    if (end - p >= 8) {
      bits |= LoadBigEndian64(p) >> pending;
      p += (63 - pending) >> 3;
      pending |= 56;
    } else {
      while (pending <= 56 && p != end) {
        bits |= uint64_t{*p++} << (56 - pending);
        pending += 8;
      }
    }
    unsigned width = DecoderWidth(next);
    if (pending < width) break;  // the rest comes with the next piece
    do {
      const unsigned code = static_cast<unsigned>(bits >> (64 - width));
      bits <<= width;
      pending -= width;
      if (used >= kFlushAt) [[unlikely]] {
        used_ = used;
        if (!Flush(true)) {
          status = status_;
          break;
        }
        used = used_;
      }
      uint8_t* const out = buffer + used;
      // The first byte is taken from where the string comes from, not read back from
      // the output just stored.
      unsigned length;
      uint8_t first;
      if (code < kFirstString) {
        first = static_cast<uint8_t>(code);
        out[0] = first;
        length = 1;
      } else if (code < next) [[likely]] {
        const uint64_t where = placed[code];
        length = static_cast<unsigned>(where & 0xFFFF);
        const uint64_t from = where >> 16;
        if (from != kGone) [[likely]] {
          const uint8_t* source = buffer + from;
          first = source[0];
          CopyString(out, source, length);
        } else {
          // Beyond the history: down the prefix chain, back to front.
          unsigned c = code;
          for (unsigned i = length - 1; i > 0; --i) {
            out[i] = static_cast<uint8_t>(chain[c]);
            c = chain[c] >> 8;
          }
          out[0] = static_cast<uint8_t>(chain[c]);
          first = out[0];
        }
      } else if (code == next) {
        // The string being defined right now: the previous string plus its own first
        // byte. The previous string ends where this one begins.
        length = oldLength + 1u;
        if (length > kMaxStringLength) {
          status = Status::kDamaged;
          break;
        }
        const size_t previous = used - oldLength;
        first = buffer[previous];
        CopyString(out, buffer + previous, length - 1);
        out[length - 1] = first;
      } else {
        status = Status::kDamaged;
        break;
      }
      const unsigned defined = oldLength + 1u;
      if (defined > kMaxStringLength) [[unlikely]] {
        status = Status::kDamaged;
        break;
      }
      chain[next] = (old << 8) | first;
      placed[next] = (uint64_t{used - oldLength} << 16) | defined;
      next = next == kLastCode ? kFirstString : next + 1;
      used += length;
      old = code;
      oldLength = length;
      width = DecoderWidth(next);
    } while (pending >= width);
  }
  if (status_ == Status::kOk) status_ = status;
  bits_ = bits;
  pendingBits_ = pending;
  nextCode_ = next;
  old_ = old;
  oldLength_ = oldLength;
  used_ = used;
  return status_;
}

Unpacker::Status Unpacker::Finish() {
  // Bytes decoded before damage are handed over too.
  if (status_ != Status::kSinkFailed) {
    const Status before = status_;
    if (Flush(false)) status_ = before;
  }
  return status_;
}

}  // namespace zz::hc01
