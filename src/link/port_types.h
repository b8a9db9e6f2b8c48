// The types the serial port driver's parts share: the handle, the UART found, the
// results, and the modem outputs' switch and state.
#pragma once

#include <cstdint>

namespace zz {

using PortHandle = int16_t;

// What PortDetectUart found.
enum class UartType : int16_t {
  kNone = -1,
  k8250 = 1,          // no scratch register
  kNoFifo = 2,        // scratch register, no working FIFO
  k16550 = 3,         // working FIFO
  k16550Latched = 4,  // FIFO; offset 2 reads 07h under DLAB
};

// The driver's results; failures are negative.
enum class PortResult : int16_t {
  kOk = 0,
  kAlreadyOpen = -1,
  kNotUsable = -2,
  kNoMemory = -3,
  kNotOpen = -4,
  kBadParameter = -5,
  kTransmitterStuck = -6,  // THR never became empty
  kNotSupported = -7,      // COM5..COM68
};

// What PortGetChar found.
enum class GetCharResult : int16_t {
  kTimeOut = 0,  // the byte is set to 0
  kByte = 1,
  kNotOpen = -4,
};

// `how` of PortSetDtr and PortSetRts.
enum class ModemSwitch : int16_t { kOff = 0, kOn = 1, kQuery = 2 };
// The output's state after switching it, or as queried; or why there is none.
enum class ModemState : int16_t { kOff = 0, kOn = 1, kNotOpen = -4, kBadParameter = -5 };

}  // namespace zz
