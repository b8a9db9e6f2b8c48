// Before a packed archive entry goes to the control: the control unpacks what it gets,
// and a damaged stream comes back as "not enough memory", which points nowhere near
// the cause. The entry is unpacked in memory first, so that its damage is told as such.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zz {

struct PackedEntryCheck {
  enum class Verdict {
    kWhole,      // unpacks cleanly, to the listed size where the list gives one
    kDamaged,    // does not unpack: a damaged code, or no HC01 stream
    kWrongSize,  // unpacks cleanly to another size: cut at a code's end, or bytes lost
  };
  Verdict verdict = Verdict::kWhole;
  uint64_t unpackedSize = 0;
};

// Reads the `size` bytes of `path` that the archive stands at (FindEntry found them)
// and unpacks them, which must give `listedSize` bytes where the list gives one. The
// archive is put back at the entry's data. An entry that cannot be checked for want of
// memory counts as whole: the control will tell.
PackedEntryCheck CheckPackedEntry(const std::string& path, uint32_t size,
                                  std::optional<uint32_t> listedSize);

// The error text for a check that failed, with the sizes where they differ.
std::string PackedEntryDamage(const PackedEntryCheck& check, std::optional<uint32_t> listedSize);

}  // namespace zz
