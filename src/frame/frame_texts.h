// Texts of the program frame.
#pragma once

#include <string>

#include "common/cp437.h"

namespace zz::frame_texts {

inline const std::string& Aborted() {
  static const std::string text = Cp437("Abgebrochen");
  return text;
}
inline const std::string& NotEnoughSpace() {  // a printf format with the kByte shortfall
  static const std::string text =
      Cp437("Nicht genügend Speicherkapazität (ca. %lu kByte freimachen!)");
  return text;
}
inline const std::string& ModeNotAvailable() {
  static const std::string text =
      "This run mode needs the control connection, which this build does not have yet";
  return text;
}

}  // namespace zz::frame_texts
