/*
 * Checks the conversion both ways between UTF-8 and code page 437.
 */
#include "charset/cp437.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

TEST(Cp437, GermanTextsMapToTheirCodePageBytes) {
  // The literals are split because a hex escape would otherwise take in a following letter such as
  // f, e or b.
  EXPECT_EQ(Cp437("geöffnet"), "ge\x94" "ffnet");
  EXPECT_EQ(Cp437("Größe: Übertragung ä ß"), "Gr\x94\xE1" "e: \x9A" "bertragung \x84 \xE1");
  EXPECT_EQ(Cp437("─"), "\xC4");
}

TEST(Cp437, EveryHighByteRoundTripsThroughUtf8) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Cp437FromUtf8(Utf8FromCp437(one)), one) << b;
  }
}

TEST(Cp437, UnmappableAndMalformedInputBecomesQuestionMarks) {
  EXPECT_EQ(Cp437FromUtf8("€"), "?");
  // C3 opens a two-byte character, and the text ends before its second byte.
  EXPECT_EQ(Cp437FromUtf8("a\xC3"), "a?");
  EXPECT_EQ(Cp437FromUtf8("\xFF" "b"), "?b");
}

}  // namespace
}  // namespace zz
