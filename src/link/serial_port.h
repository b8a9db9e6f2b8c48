// The serial port driver: COM1..COM4 through the 8250/16550 UART, received bytes taken
// by an interrupt routine into a 4096-byte ring buffer, bytes sent by polling. Talks to
// the hardware only through the platform operations of platform/pc.
//
// Handles are 0..3 (COM1..COM4); a handle outside 0..3 is not open.
#pragma once

#include <cstdint>
#include <string_view>

#include "link/port_types.h"

namespace zz {

inline constexpr uint16_t kReceiveBufferSize = 4096;
// How long PortPutChar waits for the transmitter: a byte at 110 baud takes 5 ticks.
inline constexpr uint16_t kTransmitWaitTicks = 18;

// `vector`: 0 for the port's default, else 0x08..0x0F or 0x70..0x77. `handle` is set on
// kOk only. Results kOk, kAlreadyOpen, kNotUsable, kNoMemory, kNotSupported.
PortResult PortOpen(std::string_view name, uint16_t vector, PortHandle& handle);
// The COM port (1..4) that PortOpen opens for `name`; 0 for a name it refuses.
int ComNumberOfPortName(std::string_view name);
// kOk or kNotOpen.
PortResult PortClose(PortHandle handle);
// kOk, kNotOpen or kTransmitterStuck.
PortResult PortPutChar(PortHandle handle, uint8_t byte);
GetCharResult PortGetChar(PortHandle handle, uint8_t& byte, uint16_t timeoutTicks);
// kOk or kNotOpen.
PortResult PortFlushInput(PortHandle handle);
bool PortInputEmpty(PortHandle handle);
// True when the UART reported an overrun since LSR was last read (reading clears it).
bool PortOverrun(PortHandle handle);
UartType PortDetectUart(uint16_t base);

bool PortIsOpen(PortHandle handle);
// The type found at open; UartType::kNone when the port is not open.
UartType PortUartType(PortHandle handle);

}  // namespace zz
