/*
 * Converts texts in place, byte by byte, through tables indexed by the distance from the start of
 * each range. Convert a text only once: C3h becomes C7h, and a second pass would turn that into
 * 80h.
 */
#include "link/control_text.h"

#include <array>

namespace zz {

namespace {

// Targets for C0h..CFh (À..Ï) and E0h..EFh (à..ï).
constexpr std::array<uint8_t, 16> kUpperC = {0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x80,
                                             0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8};
constexpr std::array<uint8_t, 16> kLowerE = {0x85, 0xA0, 0x83, 0xC6, 0x84, 0x86, 0x91, 0x87,
                                             0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B};
// Targets for D1h..D6h (Ñ..Ö) and F1h..F6h (ñ..ö).
constexpr std::array<uint8_t, 6> kUpperD = {0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99};
constexpr std::array<uint8_t, 6> kLowerF = {0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94};

}  // namespace

uint8_t ConvertControlChar(uint8_t c) {
  // C4h, for example, is entry 4 and gives 8Eh.
  if (c >= 0xC0 && c <= 0xCF) return kUpperC[c - 0xC0];
  if (c >= 0xE0 && c <= 0xEF) return kLowerE[c - 0xE0];
  if (c >= 0xD1 && c <= 0xD6) return kUpperD[c - 0xD1];
  if (c >= 0xF1 && c <= 0xF6) return kLowerF[c - 0xF1];
  if (c == 0xB0) return 0xF8;  // °
  if (c == 0xB5) return 0xE6;  // µ
  return c;
}

void ConvertControlText(char* text) {
  // No other byte converts to zero, so the text keeps its length. The pointer must not be null.
  for (; *text != '\0'; ++text) {
    *text = static_cast<char>(ConvertControlChar(static_cast<uint8_t>(*text)));
  }
}

void ConvertControlText(std::span<char> text) {
  // Zero bytes do not end this loop.
  for (char& c : text) c = static_cast<char>(ConvertControlChar(static_cast<uint8_t>(c)));
}

}  // namespace zz
