#include "common/decimal_number.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

TEST(DecimalNumber, ReadsAsTheOldLibraryDid) {
  struct Case {
    const char* text;
    int32_t signedValue;
    uint32_t unsignedValue;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"Byte", 0, 0},
      {"123 Byte", 123, 123},
      {"45 kByte (approx.)", 45, 45},
      {" \t7x", 7, 7},
      {"  ", 0, 0},
      {"19200", 19200, 19200},
      {"007", 7, 7},
      {"+12", 12, 0},
      {"-12", -12, 0},
      {"- 12", 0, 0},        // the sign must touch the digits
      {"1 2", 1, 1},         // a blank ends the number
      {"\n5", 0, 0},         // only blanks and tabs are skipped
      {"4294967295", -1, 4294967295u},
      {"4294967296", 0, 0},  // wraps at 32 bits
      {"4294967306", 10, 10},
      {"2147483648", INT32_MIN, 2147483648u},
      {"-2147483648", INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadSignedDecimal(c.text), c.signedValue) << '"' << c.text << '"';
    EXPECT_EQ(ReadUnsignedDecimal(c.text), c.unsignedValue) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace zz
