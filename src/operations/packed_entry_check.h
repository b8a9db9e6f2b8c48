// Before a packed archive entry goes to the control: the control unpacks what it gets,
// and a damaged stream comes back as "not enough memory", which points nowhere near
// the cause. The entry is unpacked in memory first, so that its damage is told as such.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pcfiles/backup_archive.h"

namespace zz {

struct PackedEntryCheck {
  enum class Verdict {
    kWhole,      // unpacks cleanly, to the listed size where the list gives one
    kDamaged,    // does not unpack: a damaged code, or no HC01 stream
    // Unpacks cleanly to another size than listed: cut at a code's end, or a file that
    // changed between its listing and its fetch, or a PC file added in text mode. It
    // still goes, with a warning, since only the control's copy of it may be left.
    kWrongSize,
  };
  Verdict verdict = Verdict::kWhole;
  uint64_t unpackedSize = 0;
};

// Reads the `size` bytes of `path` that `archive` stands at (FindEntry found them)
// and unpacks them, which should give `listedSize` bytes where the list gives one. A
// listed size equal to `size` is no size: a list rebuilt from the archive gives the
// stored sizes. The archive is put back at the entry's data. An entry that cannot be
// checked for want of memory counts as whole: the control will tell.
PackedEntryCheck CheckPackedEntry(BackupArchive& archive, const std::string& path, uint32_t size,
                                  std::optional<uint32_t> listedSize);

// The text for a check that did not find the entry whole: an error for a damaged
// stream, a warning giving both sizes for one of another size than listed.
std::string PackedEntryDamage(const PackedEntryCheck& check, std::optional<uint32_t> listedSize);

}  // namespace zz
