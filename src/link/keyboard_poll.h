// The keyboard as long waits look at it: without waiting, through the BIOS buffer.
#pragma once

#include <cstdint>

namespace zz {

inline constexpr uint16_t kAsciiEscape = 27;
// ReadKey's value for a key without a character: 0x100 + its scan code.
inline constexpr uint16_t kExtendedKeyBase = 0x100;

bool KeyWaiting();
// 0 when no key waits; else the key's character, or 0x100 + scan code for a function key.
uint16_t ReadKey();
// Reads a waiting key and tells whether it was Escape; any other key read is dropped.
bool EscapePressed();
// Whether a stop signal has come (SIGINT, SIGTERM or SIGHUP, each also an Escape).
bool StopSignalled();

}  // namespace zz
