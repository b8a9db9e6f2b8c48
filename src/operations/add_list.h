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

// 0 read, 1 the file cannot be opened, 3 out of memory. Problems with single lines are
// reported and the lines skipped.
int ReadAddList(std::string_view name, std::vector<AddListItem>& items, uint32_t& total);

}  // namespace zz
