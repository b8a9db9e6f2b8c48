// 64-bit big-endian loads and stores for the HC01 bit streams, which are packed most
// significant bit first.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zz::hc01 {

inline uint64_t SwapToBigEndian(uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    // The swap pattern compilers turn into one instruction.
    v = ((v & 0x00000000FFFFFFFFull) << 32) | ((v & 0xFFFFFFFF00000000ull) >> 32);
    v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v & 0xFFFF0000FFFF0000ull) >> 16);
    v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v & 0xFF00FF00FF00FF00ull) >> 8);
  }
  return v;
}

inline uint64_t LoadBigEndian64(const uint8_t* from) {
  uint64_t v;
  std::memcpy(&v, from, sizeof v);
  return SwapToBigEndian(v);
}

inline void StoreBigEndian64(uint8_t* to, uint64_t v) {
  v = SwapToBigEndian(v);
  std::memcpy(to, &v, sizeof v);
}

}  // namespace zz::hc01
