// Decimal numbers in the texts the program reads: its command-line options and the
// value lines of its list files. Both read as the DOS program's C library did, with a
// 32-bit long: blanks and tabs before the number are skipped, the digits end at the
// first other character, and the value wraps at 32 bits. A text without a digit reads
// as 0, so that an empty option or a missing size is 0 rather than an error.
#pragma once

#include <cstdint>
#include <string_view>

namespace zz {

// With an optional sign, as the command line reads "B9600" or "Z-1".
int32_t ReadSignedDecimal(std::string_view text);

// Without a sign, as the list readers read sizes and medium numbers: "-5" reads 0.
uint32_t ReadUnsignedDecimal(std::string_view text);

}  // namespace zz
