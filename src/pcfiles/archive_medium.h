// The space bookkeeping of a backup and the change to the next medium.
#pragma once

#include <cstdint>

#include "pcfiles/archive_state.h"

namespace zz {

// Makes room for a block of `length` bytes, changing the medium when it does not fit.
enum class SpaceReservation {
  kReserved = 0,  // the block may be written now
  kAborted = 1,   // the operator aborted the medium change (or the full medium could
                  // not be finished)
};
SpaceReservation ReserveSpace(uint16_t length);

// The current medium number; true once after each medium change.
bool TakeMediumChange(MediumNumber& number);

}  // namespace zz
