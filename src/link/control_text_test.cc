/*
 * Checks the conversion byte by byte against sample pairs and the list of ranges, then both
 * in-place forms: one stops at the NUL, the other goes by the length.
 */
#include "link/control_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zz {
namespace {

TEST(ControlTextTest, ConvertsTheTableAndKeepsEverythingElse) {
  const uint8_t from[] = {0xC0, 0xC4, 0xC7, 0xC9, 0xCF, 0xD1, 0xD2, 0xD6, 0xE0, 0xE3, 0xE4,
                          0xE9, 0xEF, 0xF1, 0xF2, 0xF6, 0xB0, 0xB5};
  const uint8_t to[] = {0xB7, 0x8E, 0x80, 0x90, 0xD8, 0xA5, 0xE3, 0x99, 0x85, 0xC6, 0x84,
                        0x82, 0x8B, 0xA4, 0x95, 0x94, 0xF8, 0xE6};
  for (size_t i = 0; i < sizeof from; ++i) {
    EXPECT_EQ(ConvertControlChar(from[i]), to[i]) << std::hex << int{from[i]};
  }
  int converted = 0;
  for (int c = 0; c < 256; ++c) {
    uint8_t byte = static_cast<uint8_t>(c);
    bool inTable = (c >= 0xC0 && c <= 0xCF) || (c >= 0xE0 && c <= 0xEF) ||
                   (c >= 0xD1 && c <= 0xD6) || (c >= 0xF1 && c <= 0xF6) || c == 0xB0 ||
                   c == 0xB5;
    if (!inTable) {
      EXPECT_EQ(ConvertControlChar(byte), byte) << std::hex << c;
    }
    converted += inTable;
  }
  // Two ranges of 16, two of 6 and the two single signs make 46.
  EXPECT_EQ(converted, 46);
}

TEST(ControlTextTest, ConvertsInPlaceUpToTheNul) {
  // "Größe 20°C, Übertrag" with Ö, ö and Ü in ISO 8859-1, then a NUL and a byte after.
  char text[] = "Gr\xF6\xDF" "e 20\xB0" "C \xD6 \xDC" "bertrag\0\xF6";
  ConvertControlText(text);
  // The literals are split after an escape where the next letter is a hex digit, such as the 'e'
  // after DFh, which would otherwise become part of the escape.
  EXPECT_EQ(std::string(text), "Gr\x94\xDF" "e 20\xF8" "C \x99 \xDC" "bertrag");
  EXPECT_EQ(static_cast<uint8_t>(text[sizeof text - 2]), 0xF6);  // beyond the NUL: kept

  std::string held = "\xE9t\xE9";
  ConvertControlText(std::span<char>(held));
  EXPECT_EQ(held, "\x82t\x82");
}

}  // namespace
}  // namespace zz
