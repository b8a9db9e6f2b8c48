// Telegrams: the messages of the control's protocol, one per block of the block link.
//
//   bytes 0..3   code: class letter, '_', two letters ("R_FL", "T_OK")
//   bytes 4..    data, laid out per code; numbers big-endian (telegram_byte_order.h),
//                texts NUL-terminated
//
// The PC is the master: it sends a request and waits for the answer, which is the
// expected telegram, an error telegram or something else. A received telegram is at most
// `kTelegramCapacity` bytes. Codes starting with M or X are unsolicited: the control may
// send them at any moment, even colliding with a request; they are recorded
// (telegram_state.h) and the wait goes on.
//
// Error telegram, both directions:
//   0..3 "T_ER" or "T_BD"   4 kind   5 kind 1: error number (8 bits)
//                                    5.. kind 2: NUL-terminated text in ISO 8859-1
// The PC sends only kind 1, as exactly 6 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result_code.h"
#include "link/telegram_sizes.h"

namespace zz {

inline constexpr ResultCode kTelegramFormatError = 20;
inline constexpr ResultCode kTelegramUnexpected = 21;
inline constexpr ResultCode kTelegramUnknown = 22;
inline constexpr ResultCode kTelegramUserAbort = 24;

// Sends `request` and waits for the answer (no time-out; Escape ends the wait with
// kTelegramUserAbort). On entry the first four bytes of `answer` hold the expected code,
// or a 0 byte to take any answer; `answer.size()` is the capacity. Results:
//   kResultOk             the expected telegram (or any, when none was expected) is in
//                         `answer`
//   kTelegramUnexpected   another telegram, which is in `answer`
//   kLinkBlockTooLarge    the answer is longer than the capacity (`answer` untouched)
//   the control's error number, or kResultControlText for an error text
//        (`LastExtendedErrorText`), when an error telegram came instead (`answer`
//        untouched)
//   kTelegramFormatError  a malformed error telegram (`answer` untouched)
//   kLinkCollision, kTelegramUnknown, kTelegramUserAbort, or a code of the block link.
// `answerLength` is set whenever a telegram within the capacity came.
ResultCode TelegramTransact(std::span<const uint8_t> request, std::span<uint8_t> answer,
                            size_t& answerLength);

// Sends a telegram that the control does not answer. kResultOk, kLinkCollision, or a
// block-link code.
ResultCode TelegramSend(std::span<const uint8_t> telegram);

// Breaks off an exchange from the PC's side: "T_BD", kind 1, `errorNumber`.
ResultCode TelegramSendTBD(uint8_t errorNumber);

// Records an unsolicited M or X telegram. kResultOk, or kTelegramUnknown for a code
// outside that group.
ResultCode TelegramDispatchUnsolicited(std::span<const uint8_t> telegram);

// True for "T_ER" and "T_BD".
bool IsErrorTelegram(std::span<const uint8_t> telegram);
// What an error telegram reports: the control's error number, or kResultControlText
// after storing its converted text as the last extended error text, or
// kTelegramFormatError when it is too short to say or names error 0 (which would pass a
// failure off as success).
ResultCode ErrorTelegramResult(std::span<const uint8_t> telegram);

// True when the telegram's code is `code` (four characters).
bool HasTelegramCode(std::span<const uint8_t> telegram, const char* code);

}  // namespace zz
