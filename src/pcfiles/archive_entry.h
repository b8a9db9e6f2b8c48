// One record of an archive directory, in memory.
#pragma once

#include <cstdint>
#include <string>

#include "pcfiles/archive_format.h"

namespace zz {

struct ArchiveEntry {
  uint32_t dataOffset = 0;
  uint32_t size = 0;
  uint16_t continuedFlag = 0;
  std::string name;  // CP437 bytes, without the NUL

  bool Deleted() const {
    return !name.empty() && static_cast<uint8_t>(name[0]) == archive::kDeletedMark;
  }
  // Lookups compare names exactly and never match a deleted entry.
  bool LiveAndNamed(std::string_view wanted) const { return !Deleted() && name == wanted; }
};

}  // namespace zz
