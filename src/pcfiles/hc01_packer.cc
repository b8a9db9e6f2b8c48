#include "pcfiles/hc01_packer.h"

#include <algorithm>
#include <new>

#include "pcfiles/hc01_format.h"

namespace zz::hc01 {

namespace {
constexpr size_t kOutputSize = 16 * 1024;
constexpr uint32_t kNoKey = 0xFFFFFFFF;
}  // namespace

struct Packer::Tables {
  // The prefix code and suffix byte of every string, kept as one key (prefix << 8 |
  // suffix) so that a probe is one compare.
  uint32_t key[kCodeCount];
  uint16_t slot[kHashSlots];
  uint8_t output[kOutputSize];
};

std::unique_ptr<Packer> Packer::Create(ByteSink& sink) {
  std::unique_ptr<Tables> tables(new (std::nothrow) Tables);
  if (!tables) return nullptr;
  return std::unique_ptr<Packer>(new (std::nothrow) Packer(sink, std::move(tables)));
}

Packer::Packer(ByteSink& sink, std::unique_ptr<Tables> tables)
    : sink_(sink), tables_(std::move(tables)) {
  std::fill(std::begin(tables_->key), std::end(tables_->key), kNoKey);
  Restart();
  width_ = kMinWidth;
}

Packer::~Packer() = default;

void Packer::Restart() {
  std::fill(std::begin(tables_->slot), std::end(tables_->slot), kEmptySlot);
  nextCode_ = kFirstString;
}

void Packer::PutCode(unsigned code) {
  width_ = WidthFor(nextCode_, width_, 1);
  bits_ = (bits_ << width_) | code;
  pendingBits_ += width_;
  while (pendingBits_ >= 8) {
    pendingBits_ -= 8;
    tables_->output[outUsed_++] = static_cast<uint8_t>(bits_ >> pendingBits_);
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
  Tables& t = *tables_;
  unsigned w = string_;
  while (p != end) {
    // Room for the codes of a whole piece: at most two bytes per input byte.
    const size_t room = (kOutputSize - outUsed_ - 4) / 2;
    const uint8_t* const stop = p + std::min<size_t>(room, static_cast<size_t>(end - p));
    while (p != stop) {
      const unsigned v = *p++;
      const uint32_t key = (w << 8) | v;
      unsigned h = ((w << 3) ^ v) & kHashMask;
      unsigned e = t.slot[h];
      if (e != kEmptySlot && t.key[e] != key) {
        h = (h + kSecondProbe) & kHashMask;
        e = t.slot[h];
      }
      if (e != kEmptySlot && t.key[e] == key) {
        w = e;
        continue;
      }
      PutCode(w);
      t.key[nextCode_] = key;
      t.slot[h] = static_cast<uint16_t>(nextCode_);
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
  if (pendingBits_ > 0) {
    tables_->output[outUsed_++] = static_cast<uint8_t>(bits_ << (8 - pendingBits_));
    pendingBits_ = 0;
  }
  haveString_ = false;
  return FlushOutput();
}

}  // namespace zz::hc01
