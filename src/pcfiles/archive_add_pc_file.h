// Adding a PC file to the archive (no space check, no medium change).
#pragma once

#include <string_view>

namespace zz {

enum class AddPcFileResult {
  kOk = 0,
  kCannotOpen = 1,
  kNotStored = 2,  // reading it or writing the archive failed; no entry, and the next
                   // file overwrites the partial data
  kTooLarge = 3,   // the archive would pass 4 GiB; as kNotStored
  kIsTheArchive = 4,  // the PC file is the archive itself; nothing written
};
// Copies a PC file (read in text mode) to the end of the data, packed or plain, and
// adds its entry under `name`. Its bytes have left the program's buffers when it
// returns kOk.
AddPcFileResult AddPcFile(std::string_view pcPath, std::string_view name, bool packed);

}  // namespace zz
