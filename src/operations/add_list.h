// The add list of the add run: one line per PC source (a file or a DOS pattern) and the
// control name it gets in the archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zz {

struct AddListItem {
  std::string pcPath;
  std::string target;  // control path, upper case
  uint32_t size = 0;   // the PC file's size when the list was read
};

// Problems with single lines are reported and the lines skipped.
enum class AddListRead { kRead = 0, kCannotOpen = 1, kNoMemory = 3 };
AddListRead ReadAddList(std::string_view name, std::vector<AddListItem>& items, uint32_t& total);

}  // namespace zz
