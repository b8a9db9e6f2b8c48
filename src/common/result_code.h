// The 16-bit result of every link, telegram and control-service operation.
#pragma once

#include <cstdint>

namespace zz {

using ResultCode = uint16_t;

inline constexpr ResultCode kResultOk = 0;
// Below 20: link failures (the drivers log in again and retry).
inline constexpr ResultCode kFirstTelegramFailure = 20;
inline constexpr ResultCode kResultNoAnswer = 8;          // the control did not answer
inline constexpr ResultCode kResultOutOfMemory = 101;     // no memory for the transfer
inline constexpr ResultCode kResultAborted = 111;         // the operator stopped the transfer
inline constexpr ResultCode kResultControlText = 255;     // error text sent by the control

inline bool IsLinkFailure(ResultCode code) { return code != 0 && code < kFirstTelegramFailure; }

}  // namespace zz
