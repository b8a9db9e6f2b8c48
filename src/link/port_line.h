// The line settings of an open port (rate through the divisor latch, frame through LCR)
// and its modem outputs DTR and RTS.
#pragma once

#include <cstdint>

#include "link/serial_port.h"

namespace zz {

struct PortLine {
  int32_t baud = 0;
  int16_t dataBits = 0;
  char parity = 'N';
  int16_t stopBits = 0;
};

int16_t PortSetLine(PortHandle handle, int32_t baud, int16_t dataBits, char parity,
                    int16_t stopBits);
int16_t PortGetLine(PortHandle handle, PortLine& line);
// The line settings and DTR/RTS found at open, set again.
void PortRestoreLine(PortHandle handle);

// `how` of PortSetDtr and PortSetRts.
inline constexpr int16_t kLineOff = 0;
inline constexpr int16_t kLineOn = 1;
inline constexpr int16_t kLineQuery = 2;

int16_t PortSetDtr(PortHandle handle, int16_t how);
int16_t PortSetRts(PortHandle handle, int16_t how);

}  // namespace zz
