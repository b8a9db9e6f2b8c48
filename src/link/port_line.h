// The line settings of an open port (rate through the divisor latch, frame through LCR)
// and its modem outputs DTR and RTS.
#pragma once

#include <cstdint>

#include "link/port_types.h"

namespace zz {

struct PortLine {
  int32_t baud = 0;
  int16_t dataBits = 0;
  char parity = 'N';
  int16_t stopBits = 0;
};

// kOk, kNotOpen, or kBadParameter (nothing changed).
PortResult PortSetLine(PortHandle handle, int32_t baud, int16_t dataBits, char parity,
                       int16_t stopBits);
// kOk or kNotOpen.
PortResult PortGetLine(PortHandle handle, PortLine& line);
// The line settings and DTR/RTS found at open, set again.
void PortRestoreLine(PortHandle handle);

ModemState PortSetDtr(PortHandle handle, ModemSwitch how);
ModemState PortSetRts(PortHandle handle, ModemSwitch how);

}  // namespace zz
