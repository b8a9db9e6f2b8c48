// For the codec tests: a plain transcription of the HC01 encoder, one code at a time,
// that records the width of every code, and test inputs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zz::hc01::testing {

// stream holds the finished file, header included, while codes keeps one pair per emitted code, so
// a test can compare widths without unpacking bits.
struct ReferencePack {
  std::vector<uint8_t> stream;
  std::vector<std::pair<unsigned, unsigned>> codes;  // (code, width)
};

inline ReferencePack PackByReference(const std::vector<uint8_t>& input) {
  ReferencePack out;
  if (input.empty()) return out;
  // prefix and suffix spell each code from 256 up as an earlier code plus one byte. hash finds
  // such a pair, with 0xFFFF marking a free slot.
  std::vector<uint16_t> prefix(4096), hash(16384, 0xFFFF);
  std::vector<uint8_t> suffix(4096);
  unsigned next = 256, width = 9, pending = 0;
  uint32_t acc = 0;
  auto put = [&](unsigned code) {
    // The width follows the entries made so far: code 512 exists once next is 513, so 10 bits are
    // needed from then on. After a table reset the first code still goes out in 12 bits, and 9
    // returns at 257.
    if (next == 257) width = 9;
    if (next == 513) width = 10;
    if (next == 1025) width = 11;
    if (next == 2049) width = 12;
    out.codes.emplace_back(code, width);
    acc = (acc << width) | code;
    pending += width;
    while (pending >= 8) {
      pending -= 8;
      out.stream.push_back(static_cast<uint8_t>((acc >> pending) & 0xFF));
    }
  };
  out.stream = {'H', 'C', '0', '1'};
  unsigned w = input[0];
  for (size_t i = 1; i < input.size(); ++i) {
    const unsigned v = input[i];
    uint16_t h = static_cast<uint16_t>(((w << 3) ^ v) & 0x3FFF);
    unsigned e = hash[h];
    if (e != 0xFFFF && (prefix[e] != w || suffix[e] != v)) {
      // There is only one second probe. If another pair holds that slot too, the new entry takes
      // it over and the older string is no longer found.
      h = static_cast<uint16_t>((h + 0x1FFF) & 0x3FFF);
      e = hash[h];
    }
    if (e != 0xFFFF && prefix[e] == w && suffix[e] == v) {
      w = e;
      continue;
    }
    put(w);
    prefix[next] = static_cast<uint16_t>(w);
    suffix[next] = static_cast<uint8_t>(v);
    hash[h] = static_cast<uint16_t>(next);
    if (++next > 4095) {
      std::fill(hash.begin(), hash.end(), 0xFFFF);
      next = 256;
    }
    w = v;
  }
  put(w);
  // Pads the last byte with zero bits on the right: the single input byte 65 gives the 9-bit code
  // 001000001, so 0x20 and 0x80 follow the header.
  if (pending > 0) out.stream.push_back(static_cast<uint8_t>((acc << (8 - pending)) & 0xFF));
  return out;
}

// Deterministic bytes: xorshift noise, or words from a small vocabulary.
inline std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed = 12345) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed;
  for (auto& b : out) {
    // These steps map 0 to 0, so a seed of 0 would give nothing but zero bytes.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

inline std::vector<uint8_t> TextBytes(size_t size, uint32_t seed = 777) {
  static const char* const kWords[] = {"G01", "X12.5", "Y-3.25", "F2000", "M30", "N10",
                                       "T1", "S1200", "; Kommentar", "G90", "Z0.", "\n"};
  std::vector<uint8_t> out;
  out.reserve(size);
  uint32_t x = seed;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    const std::string word = kWords[(x >> 16) % 12];
    for (char c : word) out.push_back(static_cast<uint8_t>(c));
    out.push_back(' ');
  }
  out.resize(size);
  return out;
}

}  // namespace zz::hc01::testing
