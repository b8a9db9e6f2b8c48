/*
 * Feeds ByteStreamComparison pieces of two streams in chosen orders and checks its verdict, and
 * separately what it holds in between. Laid builds a comparison from a list of pieces, so a case
 * is no more than the order and the cut of its bytes.
 */
#include "operations/byte_stream_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zz {
namespace {

using Side = ByteStreamComparison::Side;

struct Piece {
  Side side;
  std::string bytes;
};

// Puts the pieces in turn and gives the comparison.
ByteStreamComparison Laid(const std::vector<Piece>& pieces) {
  ByteStreamComparison comparison;
  for (const Piece& piece : pieces) {
    comparison.Put(piece.side, {reinterpret_cast<const uint8_t*>(piece.bytes.data()),
                                piece.bytes.size()});
  }
  return comparison;
}

TEST(ByteStreamComparison, SameBytesInAnyPiecesAreEqualAndOtherBytesOrLengthsAreNot) {
  const Side a = Side::kFirst;
  const Side b = Side::kSecond;
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    bool equal;
  };
  // In "turns ahead" the first side leads with "abc", the second matches it and leads with "def",
  // and the first catches up in two pieces. In the cases where one side runs on or is empty no
  // byte differs; only the counts taken, such as 7 against 6, make them unequal.
  const Case cases[] = {
      {"nothing on either side", {}, true},
      {"one piece each", {{a, "abcdef"}, {b, "abcdef"}}, true},
      {"one side far ahead", {{a, "ab"}, {a, "cd"}, {a, "ef"}, {b, "abcdef"}}, true},
      {"turns ahead", {{a, "abc"}, {b, "ab"}, {b, "cdef"}, {a, "de"}, {a, "f"}}, true},
      {"empty pieces", {{a, ""}, {b, "x"}, {a, ""}, {a, "x"}}, true},
      {"a byte differs", {{a, "abcdef"}, {b, "abcXef"}}, false},
      {"differs after a turn", {{a, "abc"}, {b, "ab"}, {b, "cX"}, {a, "d"}}, false},
      {"differs in the held part", {{a, "abc"}, {a, "def"}, {b, "abcdeX"}}, false},
      {"first runs on", {{a, "abcdefg"}, {b, "abcdef"}}, false},
      {"second runs on", {{a, "abc"}, {b, "abcd"}}, false},
      {"one side empty", {{b, "a"}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Laid(c.pieces).Equal(), c.equal) << c.what;
  }
}

TEST(ByteStreamComparison, HoldsOnlyWhatOneSideIsAhead) {
  ByteStreamComparison comparison = Laid({{Side::kFirst, "abcdef"}, {Side::kSecond, "abcd"}});
  EXPECT_EQ(comparison.Ahead(Side::kFirst), 2u);
  EXPECT_EQ(comparison.Ahead(Side::kSecond), 0u);
  EXPECT_FALSE(comparison.Differs());
  // "ef" matches the two bytes still held and "gh" is left, so the lead changes sides within one
  // call.
  comparison.Put(Side::kSecond, {reinterpret_cast<const uint8_t*>("efgh"), 4});
  EXPECT_EQ(comparison.Ahead(Side::kFirst), 0u);
  EXPECT_EQ(comparison.Ahead(Side::kSecond), 2u);
  EXPECT_EQ(comparison.Taken(Side::kSecond), 8u);
}

}  // namespace
}  // namespace zz
