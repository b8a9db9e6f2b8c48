// The sizes every telegram shares: its code's four bytes, and the most a received
// telegram holds, code included (layout in telegram.h).
#pragma once

#include <cstddef>

namespace zz {

inline constexpr size_t kTelegramCapacity = 1024;
inline constexpr size_t kTelegramCodeLength = 4;

}  // namespace zz
