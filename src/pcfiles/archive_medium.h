// The space bookkeeping of a backup and the change to the next medium.
#pragma once

#include <cstdint>

#include "pcfiles/archive_state.h"

namespace zz {

// Makes room for a block of `length` bytes, changing the medium when it does not fit:
// 0 the block may be written now; 1 the operator aborted the medium change (or the
// full medium could not be finished).
int ReserveSpace(uint16_t length);

// The current medium number; 1 once after each medium change, else 0.
int TakeMediumChange(MediumNumber& number);

}  // namespace zz
