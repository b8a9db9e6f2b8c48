// HC01, the packed data format shared with the control.
//
// A stream is the four ASCII bytes "HC01" followed by LZW codes, packed most
// significant bit first; the last byte is filled up with zero bits. There is no length
// field, no clear code and no end code: the stream ends where the byte count recorded
// beside it (the archive entry's size) ends, and fewer than 8 filling bits are ever
// left, so the filling never reads as a code. An empty input has no stream at all, not
// even the magic.
//
// The dictionary numbers strings 0..4095: codes 0..255 are the single bytes, every new
// string is an earlier code plus one byte. Codes are 9 to 12 bits wide. When code 4095
// has been defined both sides silently start again at 256; the width stays 12 until the
// width rule lowers it to 9. The decoder defines each string one code later than the
// encoder, so the two switch widths at next-code values one apart:
//
//   encoder, before writing a code:  next 257 -> 9, 513 -> 10, 1025 -> 11, 2049 -> 12
//   decoder, before reading a code:  next 256 -> 9, 512 -> 10, 1024 -> 11, 2048 -> 12
//
// (any other value keeps the width). Right after a restart the encoder writes one more
// 12-bit code (next is 256) and then 9-bit codes; the decoder reads the same.
//
// The encoder looks strings up in a 16384-slot hash with at most two probes; a string
// that collides on both is simply not found again. That costs compression, never
// correctness, because the decoder has no hash. The control's own packer works the
// same way, so our streams match its streams byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zz::hc01 {

inline constexpr uint8_t kMagic[4] = {'H', 'C', '0', '1'};
inline constexpr size_t kMagicSize = sizeof(kMagic);

inline constexpr unsigned kFirstString = 256;  // first code that stands for a string
inline constexpr unsigned kLastCode = 4095;
inline constexpr unsigned kCodeCount = kLastCode + 1;
inline constexpr unsigned kMinWidth = 9;
inline constexpr unsigned kMaxWidth = 12;

inline constexpr unsigned kHashSlots = 16384;
inline constexpr unsigned kHashMask = kHashSlots - 1;
inline constexpr unsigned kSecondProbe = 0x1FFF;
inline constexpr uint16_t kEmptySlot = 0xFFFF;

// The longest string one dictionary generation can define: one byte per new code
// plus the first byte.
inline constexpr unsigned kMaxStringLength = kCodeCount - kFirstString + 1;

// The width rules; `bias` is 1 for the encoder and 0 for the decoder.
inline constexpr unsigned WidthFor(unsigned nextCode, unsigned width, unsigned bias) {
  switch (nextCode - bias) {
    case 256: return 9;
    case 512: return 10;
    case 1024: return 11;
    case 2048: return 12;
    default: return width;
  }
}

}  // namespace zz::hc01
