#include "codec/hc01_packer.h"

#include <algorithm>
#include <new>

#include "codec/big_endian.h"
#include "codec/hc01_format.h"

namespace zz::hc01 {

namespace {

// Output goes to the sink in pieces this large, so that a file sink writes rarely.
constexpr size_t kOutputSize = 64 * 1024;
// A slot holds the string it stands for (prefix code << 8 | suffix byte, 20 bits) above
// its code (12 bits), so that a probe is one load and one compare. No string has
// prefix 4095: defining code 4095 restarts the dictionary at once.
constexpr uint32_t kEmpty = 0xFFFFFFFF;
constexpr unsigned kCodeBits = 12;
constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1;

// Appends a code to the left-aligned bit buffer and stores all 8 bytes of it; only the
// whole bytes count, and the rest is stored again with the next code. No branch on
// whether a byte is complete, which no predictor can learn.
inline uint8_t* PutCode(uint8_t* out, uint64_t& bits, unsigned& pendingBits, unsigned code,
                        unsigned width) {
  bits |= uint64_t{code} << (64 - width - pendingBits);
  pendingBits += width;
  StoreBigEndian64(out, bits);
  const unsigned whole = pendingBits & ~7u;
  bits <<= whole;
  pendingBits -= whole;
  return out + whole / 8;
}

}  // namespace

struct Packer::Tables {
  uint32_t slot[kHashSlots];
  // The slot each code was put in, so that a restart empties just the slots in use
  // instead of the whole table: a small stream costs what it uses.
  uint16_t slotOfCode[kCodeCount];
  uint8_t output[kOutputSize];
};

std::unique_ptr<Packer> Packer::Create(ByteSink& sink) {
  std::unique_ptr<Tables> tables(new (std::nothrow) Tables);
  if (!tables) return nullptr;
  return std::unique_ptr<Packer>(new (std::nothrow) Packer(sink, std::move(tables)));
}

Packer::Packer(ByteSink& sink, std::unique_ptr<Tables> tables)
    : sink_(&sink), tables_(std::move(tables)) {
  std::fill(std::begin(tables_->slot), std::end(tables_->slot), kEmpty);
  nextCode_ = kFirstString;
  width_ = kMinWidth;
}

Packer::~Packer() = default;

void Packer::Begin(ByteSink& sink) {
  sink_ = &sink;
  Restart();
  string_ = 0;
  haveString_ = false;
  width_ = kMinWidth;
  bits_ = 0;
  pendingBits_ = 0;
  outUsed_ = 0;
  failed_ = false;
}

void Packer::Restart() {
  for (unsigned code = kFirstString; code < nextCode_; ++code) {
    tables_->slot[tables_->slotOfCode[code]] = kEmpty;
  }
  nextCode_ = kFirstString;
}

bool Packer::FlushOutput() {
  if (outUsed_ != 0 && !failed_) {
    if (!sink_->Put(tables_->output, outUsed_)) failed_ = true;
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
  // The coder's state lives in registers while a piece is coded.
  unsigned nextCode = nextCode_;
  unsigned width = width_;
  uint64_t bits = bits_;
  unsigned pendingBits = pendingBits_;
  // The current string's slot entry, its code in the low bits; a single byte is its own.
  // Its code is taken from it where needed rather than carried beside it from byte to
  // byte.
  uint32_t entry = string_;
  while (p != end) {
    // Room for the codes of a whole piece: at most 12 bits per input byte.
    const size_t room = (kOutputSize - outUsed_ - 8) / 2;
    const uint8_t* const stop = p + std::min<size_t>(room, static_cast<size_t>(end - p));
    uint8_t* out = t.output + outUsed_;
    while (p != stop) {
      const unsigned v = *p++;
      const unsigned w = entry & kCodeMask;
      const uint32_t key = (w << 8) | v;
      // The next index comes from the slot just loaded: its code sits in the low bits,
      // and the key above them falls out of the mask, so the chain of loads from one
      // byte to the next is one operation shorter.
      const unsigned first = ((entry << 3) ^ v) & kHashMask;
      const unsigned second = (first + kSecondProbe) & kHashMask;
      const uint32_t e1 = t.slot[first];
      const uint32_t e2 = t.slot[second];
      // An empty slot never matches: its key part is 0xFFFFF, and no string has prefix
      // 4095, since defining code 4095 restarts the dictionary at once. A string sits in
      // its second slot only if the first was taken when it was placed, and slots are
      // emptied only all at once, so a match there needs no test of the first slot.
      if ((e1 >> kCodeBits) == key) [[likely]] {
        entry = e1;
        continue;
      }
      if ((e2 >> kCodeBits) == key) {
        entry = e2;
        continue;
      }
      const unsigned h = e1 == kEmpty ? first : second;
      // The width changes only where next code - 1 is a power of two.
      if (((nextCode - 1) & (nextCode - 2)) == 0) width = WidthFor(nextCode, width, 1);
      out = PutCode(out, bits, pendingBits, w, width);
      t.slot[h] = (key << kCodeBits) | nextCode;
      t.slotOfCode[nextCode] = static_cast<uint16_t>(h);
      if (++nextCode > kLastCode) {
        nextCode_ = nextCode;
        Restart();
        nextCode = nextCode_;
      }
      entry = v;
    }
    outUsed_ = static_cast<size_t>(out - t.output);
    // Handed on once half full, so that the sink gets few large pieces; Finish hands on
    // the rest.
    if (outUsed_ >= kOutputSize / 2 && !FlushOutput()) break;
  }
  string_ = entry & kCodeMask;
  nextCode_ = nextCode;
  width_ = width;
  bits_ = bits;
  pendingBits_ = pendingBits;
  return !failed_;
}

bool Packer::Finish() {
  if (failed_) return false;
  if (!haveString_) return true;
  width_ = WidthFor(nextCode_, width_, 1);
  uint8_t* const out = tables_->output + outUsed_;
  // The partial byte goes out filled up with zero bits.
  outUsed_ += static_cast<size_t>(PutCode(out, bits_, pendingBits_, string_, width_) - out) +
              (pendingBits_ > 0);
  bits_ = 0;
  pendingBits_ = 0;
  haveString_ = false;
  return FlushOutput();
}

}  // namespace zz::hc01
