// Free space on the PC's drives.
#pragma once

#include <cstdint>
#include <string_view>

namespace zz {

// `difference` gets free - needed (signed 32-bit).
enum class SpaceCheck { kEnough = 0, kNotEnough = 1 };
SpaceCheck CheckDiskSpace(int drive, uint32_t needed, int32_t& difference,
                          std::string_view path = {});
uint32_t FreeBytesOnDrive(std::string_view path);

}  // namespace zz
