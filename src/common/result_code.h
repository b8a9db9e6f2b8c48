// The 16-bit result of every link, telegram and control-service operation.
#pragma once

#include <cstdint>

namespace zz {

using ResultCode = uint16_t;

inline constexpr ResultCode kResultOk = 0;
// Below 20: link failures (the drivers log in again and retry).
inline constexpr ResultCode kFirstTelegramFailure = 20;
inline constexpr ResultCode kResultNoAnswer = 8;          // the control did not answer
// A fetch that ended cleanly but did not bring the file the listing named: the bytes
// do not come to its listed size, or its packed stream does not unpack. A byte 00h
// lost on the line leaves the block check as it was, so only the size shows it; the
// file is fetched again like one a link failure broke off.
inline constexpr ResultCode kResultFetchIncomplete = 18;
inline constexpr ResultCode kResultFetchPackedDamaged = 19;
inline constexpr ResultCode kResultOutOfMemory = 101;     // no memory for the transfer
// The archive took no more of a fetched file (the next medium refused, a write that
// failed): told to the control and shown as the lack of memory is.
inline constexpr ResultCode kResultArchiveWriteFailed = kResultOutOfMemory;
inline constexpr ResultCode kResultAborted = 111;         // the operator stopped the transfer
inline constexpr ResultCode kResultControlText = 255;     // error text sent by the control

inline bool IsLinkFailure(ResultCode code) { return code != 0 && code < kFirstTelegramFailure; }

}  // namespace zz
