// Texts of the program frame.
#pragma once

#include <string>

#include "charset/cp437.h"
#include "operations/operation_texts.h"

namespace zz::frame_texts {

// Shared with the restore, which ends with it too.
inline const std::string& Aborted() { return operation_texts::Aborted(); }
inline const std::string& NotEnoughSpace() {  // a printf format with the kByte shortfall
  static const std::string text =
      Cp437("Nicht genügend Speicherkapazität (ca. %lu kByte freimachen!)");
  return text;
}

}  // namespace zz::frame_texts
