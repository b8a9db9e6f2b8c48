// What the simulated control says about itself and how it behaves where controls
// differ (set from the command line).
#pragma once

#include <cstdint>
#include <string>

namespace zz::sim {

// Feature-flag bits of the parameter answer.
inline constexpr uint8_t kFeaturePacked = 0x01;
inline constexpr uint8_t kFeatureBinary = 0x02;
inline constexpr uint8_t kFeatureLowerCase = 0x08;
inline constexpr uint8_t kFeatureLargeBlocks = 0x10;

struct ControlSettings {
  uint8_t features = kFeaturePacked | kFeatureBinary | kFeatureLargeBlocks;
  // The four version texts; the first is the identification, the second the NC
  // software number.
  std::string versionTexts[4] = {"QMX 540 SIM", "517310 01", "PLC 2.04", "1998-06-30"};
  int64_t resetMicros = 5'000'000;  // silent after a reset
  bool resetOnCommand = true;       // "C_CC" 1 resets; otherwise only a power cycle does
  int64_t powerCycleAfterMicros = 0;  // without resetOnCommand: a power cycle this long
                                      // after "C_CC" 1 (0: only on a signal)
  bool refuseExisting = false;      // "C_FL" onto an existing file is refused (34)
};

}  // namespace zz::sim
