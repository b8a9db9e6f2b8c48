// The faults the simulated control can be told to make, for tests of the PC's error
// paths. Counts start at 1 and run over the whole life of the program (all
// connections), so a fault fires once; 0 switches a fault off.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sim/wire_bytes.h"

namespace zz::sim {

// An error telegram the control answers instead: kind 1 with a number, or kind 2 with
// a text (ISO 8859-1).
struct ErrorAnswer {
  int number = 0;
  std::string text;  // used when not empty
};

struct FaultPlan {
  // The wire.
  int nakBlock = 0;        // the n-th block from the PC is answered with NAK once
  int badCheckBlock = 0;   // the n-th block to the PC first goes out with a wrong check byte
  int dropByteBlock = 0;   // the n-th block to the PC first goes out with one byte missing
  // The n-th telegram with this code to the PC goes out without the last 00h of its
  // data: the XOR check byte stays right, so only the PC's own checks can see it.
  std::string dropZeroCode;
  int dropZeroTelegram = 0;
  double noise = 0;        // chance per block, either way, of one damaged byte
  uint32_t noiseSeed = 1;
  // Collisions: the PC's ENQ of its n-th telegram is answered by the control's own ENQ
  // and this telegram (an M or X telegram, or any other, which the PC must refuse).
  int collideTelegram = 0;
  Bytes collisionText;
  // Unsolicited: this telegram goes out before the answer to the n-th telegram.
  int unsolicitedBefore = 0;
  Bytes unsolicitedText;
  // Answers: requests that name one of these paths (upper case, e.g. "QMX:\A.H") get
  // the error telegram instead.
  std::map<std::string, ErrorAnswer> errorForPath;
  // Silence: from the n-th telegram of the PC on, the control answers nothing until
  // the connection ends.
  int silentFrom = 0;
};

}  // namespace zz::sim
