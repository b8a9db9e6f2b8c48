/*
 * Both readers skip blanks, then share one digit loop kept in uint32_t, where overflow is defined
 * to wrap; a signed total would make it undefined.
 */
#include "common/decimal_number.h"

namespace zz {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// The digits from `i` on, wrapping at 32 bits as the old long did.
uint32_t DigitsFrom(std::string_view text, size_t i) {
  uint32_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  return value;
}

}  // namespace

int32_t ReadSignedDecimal(std::string_view text) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const uint32_t value = DigitsFrom(text, i);
  // Negating before the cast avoids signed overflow: for "-2147483648", 0u - 2147483648 is again
  // 2147483648, which converts to INT32_MIN.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

uint32_t ReadUnsignedDecimal(std::string_view text) { return DigitsFrom(text, SkipBlanks(text)); }

}  // namespace zz
