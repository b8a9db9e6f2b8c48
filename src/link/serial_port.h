// The serial port driver: COM1..COM4 through the 8250/16550 UART, received bytes taken
// by an interrupt routine into a 4096-byte ring buffer, bytes sent by polling. Talks to
// the hardware only through the platform operations of platform/pc.
//
// Results: handles 0..3 and the codes below; a handle outside 0..3 is "not open".
#pragma once

#include <cstdint>
#include <string_view>

namespace zz {

using PortHandle = int16_t;

// What PortDetectUart found.
using UartType = int16_t;
inline constexpr UartType kUartNone = -1;
inline constexpr UartType kUart8250 = 1;           // no scratch register
inline constexpr UartType kUartNoFifo = 2;         // scratch register, no working FIFO
inline constexpr UartType kUart16550 = 3;          // working FIFO
inline constexpr UartType kUart16550Latched = 4;   // FIFO; offset 2 reads 07h under DLAB

inline constexpr int16_t kPortAlreadyOpen = -1;
inline constexpr int16_t kPortNotUsable = -2;
inline constexpr int16_t kPortNoMemory = -3;
inline constexpr int16_t kPortNotOpen = -4;
inline constexpr int16_t kPortBadParameter = -5;
inline constexpr int16_t kPortTransmitterStuck = -6;  // THR never became empty
inline constexpr int16_t kPortNotSupported = -7;      // COM5..COM68

inline constexpr uint16_t kReceiveBufferSize = 4096;
// How long PortPutChar waits for the transmitter: a byte at 110 baud takes 5 ticks.
inline constexpr uint16_t kTransmitWaitTicks = 18;

// `vector`: 0 for the port's default, else 0x08..0x0F or 0x70..0x77.
int16_t PortOpen(std::string_view name, uint16_t vector);
int16_t PortClose(PortHandle handle);
int16_t PortPutChar(PortHandle handle, uint8_t byte);
// 1 byte taken, 0 time-out (byte set to 0), or kPortNotOpen.
int16_t PortGetChar(PortHandle handle, uint8_t& byte, uint16_t timeoutTicks);
int16_t PortFlushInput(PortHandle handle);
bool PortInputEmpty(PortHandle handle);
// True when the UART reported an overrun since LSR was last read (reading clears it).
bool PortOverrun(PortHandle handle);
UartType PortDetectUart(uint16_t base);

bool PortIsOpen(PortHandle handle);
// The type found at open; kUartNone when the port is not open.
UartType PortUartType(PortHandle handle);

}  // namespace zz
