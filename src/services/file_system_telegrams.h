// The control's drive information and the file-system commands.
//
//   R_DI  "R_DI"                  answered by S_DI (at most 248 bytes):
//           4  u32, big-endian          (delivered, not used)
//           8  128 bytes                (delivered, not used)
//         136  32 attribute descriptors: byte i tells about attribute bit i;
//              0x40 marks the directory bit, 0x10 a bit whose entries are skipped
//         168  the current path, NUL-terminated (at most 80 bytes)
//   C_FD  "C_FD", name, NUL       delete a file         answered by T_OK
//   C_DM  "C_DM", path, NUL       make a directory      answered by T_OK
//   C_DC  "C_DC", path, NUL       change directory      answered by T_OK
//
// Names in C_FD, C_DM and C_DC are cut to 79 characters and upper-cased unless the
// control keeps the case of names (feature flag 0x08).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result_code.h"

namespace zz {

inline constexpr uint8_t kAttributeMarksDirectory = 0x40;
inline constexpr uint8_t kAttributeMarksSkip = 0x10;

struct DriveInfo {
  uint32_t number = 0;
  std::string currentPath;
  std::array<uint8_t, 128> area{};
  std::array<uint8_t, 32> attributeTable{};
};

ResultCode ReadDriveInfo(DriveInfo& info);
ResultCode DeleteControlFile(std::string_view path);
ResultCode MakeControlDirectory(std::string_view path);
ResultCode ChangeControlDirectory(std::string_view path);

// A name as the file-system commands send it.
std::string PrepareControlName(std::string_view name);

}  // namespace zz
