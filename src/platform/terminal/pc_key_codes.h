// The BIOS key codes of the PC keyboard: scan code in the high byte, character in the
// low byte, 0 there for function and cursor keys.
#pragma once

#include <cstdint>

#include "platform/terminal/keys.h"

namespace zz::terminal {

inline constexpr KeyCode kEnterKey = 0x1C0D;
inline constexpr KeyCode kCtrlEnterKey = 0x1C0A;
inline constexpr KeyCode kBackspaceKey = 0x0E08;
inline constexpr KeyCode kTabKey = 0x0F09;
inline constexpr KeyCode kShiftTabKey = 0x0F00;
inline constexpr KeyCode kUpKey = 0x4800;
inline constexpr KeyCode kDownKey = 0x5000;
inline constexpr KeyCode kLeftKey = 0x4B00;
inline constexpr KeyCode kRightKey = 0x4D00;
inline constexpr KeyCode kHomeKey = 0x4700;
inline constexpr KeyCode kEndKey = 0x4F00;
inline constexpr KeyCode kPageUpKey = 0x4900;
inline constexpr KeyCode kPageDownKey = 0x5100;
inline constexpr KeyCode kInsertKey = 0x5200;
inline constexpr KeyCode kDeleteKey = 0x5300;

// F1..F12.
KeyCode FunctionKey(int number);

// Alt and the key of the printable `character`: no character, the scan code of the key,
// or for the digits, '-' and '=' the Alt codes the BIOS gives them.
KeyCode AltKey(uint8_t character);

// The key that types `byte` (CP437): its US-layout scan code with the character; bytes
// without a key of their own (0x80 and above) carry scan code 0.
KeyCode KeyFromByte(uint8_t byte);

}  // namespace zz::terminal
