#include "pcfiles/hc01_packer.h"

#include <algorithm>
#include <new>

#include "pcfiles/hc01_format.h"

namespace zz::hc01 {

namespace {

constexpr size_t kOutputSize = 16 * 1024;
// A slot holds the string it stands for (prefix code << 8 | suffix byte, 20 bits) above
// its code (12 bits), so that a probe is one load and one compare. No string has
// prefix 4095: defining code 4095 restarts the dictionary at once.
constexpr uint32_t kEmpty = 0xFFFFFFFF;
constexpr unsigned kCodeBits = 12;
constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1;

}  // namespace

struct Packer::Tables {
  uint32_t slot[kHashSlots];
  uint8_t output[kOutputSize];
};

std::unique_ptr<Packer> Packer::Create(ByteSink& sink) {
  std::unique_ptr<Tables> tables(new (std::nothrow) Tables);
  if (!tables) return nullptr;
  return std::unique_ptr<Packer>(new (std::nothrow) Packer(sink, std::move(tables)));
}

Packer::Packer(ByteSink& sink, std::unique_ptr<Tables> tables)
    : sink_(sink), tables_(std::move(tables)) {
  Restart();
  width_ = kMinWidth;
}

Packer::~Packer() = default;

void Packer::Restart() {
  std::fill(std::begin(tables_->slot), std::end(tables_->slot), kEmpty);
  nextCode_ = kFirstString;
}

inline void Packer::PutCode(unsigned code) {
  width_ = WidthFor(nextCode_, width_, 1);
  bits_ = (bits_ << width_) | code;
  pendingBits_ += width_;
  if (pendingBits_ >= 32) {
    pendingBits_ -= 32;
    const uint32_t word = static_cast<uint32_t>(bits_ >> pendingBits_);
    uint8_t* out = tables_->output + outUsed_;
    out[0] = static_cast<uint8_t>(word >> 24);
    out[1] = static_cast<uint8_t>(word >> 16);
    out[2] = static_cast<uint8_t>(word >> 8);
    out[3] = static_cast<uint8_t>(word);
    outUsed_ += 4;
  }
}

bool Packer::FlushOutput() {
  if (outUsed_ != 0 && !failed_) {
    if (!sink_.Put(tables_->output, outUsed_)) failed_ = true;
  }
  outUsed_ = 0;
  return !failed_;
}

bool Packer::Feed(std::span<const uint8_t> input) {
  if (failed_) return false;
  const uint8_t* p = input.data();
  const uint8_t* const end = p + input.size();
  if (p == end) return true;
  if (!haveString_) {
    // The magic goes out with the first byte, so empty input leaves no trace.
    std::copy(std::begin(kMagic), std::end(kMagic), tables_->output + outUsed_);
    outUsed_ += kMagicSize;
    string_ = *p++;
    haveString_ = true;
  }
  uint32_t* const slot = tables_->slot;
  unsigned w = string_;
  while (p != end) {
    // Room for the codes of a whole piece: at most 12 bits per input byte.
    const size_t room = (kOutputSize - outUsed_ - 8) / 2;
    const uint8_t* const stop = p + std::min<size_t>(room, static_cast<size_t>(end - p));
    while (p != stop) {
      const unsigned v = *p++;
      const uint32_t key = (w << 8) | v;
      unsigned h = ((w << 3) ^ v) & kHashMask;
      uint32_t e = slot[h];
      if (e != kEmpty) {
        if ((e >> kCodeBits) == key) {
          w = e & kCodeMask;
          continue;
        }
        // Taken by another string: the second probe, where a new string goes too.
        h = (h + kSecondProbe) & kHashMask;
        e = slot[h];
        if (e != kEmpty && (e >> kCodeBits) == key) {
          w = e & kCodeMask;
          continue;
        }
      }
      PutCode(w);
      slot[h] = (key << kCodeBits) | nextCode_;
      if (++nextCode_ > kLastCode) Restart();
      w = v;
    }
    if (!FlushOutput()) return false;
  }
  string_ = w;
  return true;
}

bool Packer::Finish() {
  if (failed_) return false;
  if (!haveString_) return true;
  PutCode(string_);
  uint8_t* out = tables_->output;
  while (pendingBits_ >= 8) {
    pendingBits_ -= 8;
    out[outUsed_++] = static_cast<uint8_t>(bits_ >> pendingBits_);
  }
  if (pendingBits_ > 0) {
    out[outUsed_++] = static_cast<uint8_t>(bits_ << (8 - pendingBits_));
    pendingBits_ = 0;
  }
  haveString_ = false;
  return FlushOutput();
}

}  // namespace zz::hc01
