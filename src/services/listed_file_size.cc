/*
 * Finds the size of one control file by making its directory the current one, reading the listing
 * and searching it for the name.
 */
#include "services/listed_file_size.h"

#include "charset/ascii_case.h"
#include "services/control_directory.h"
#include "services/control_file_send.h"
#include "services/file_system_telegrams.h"

namespace zz {

// `size` is set only on success. The control stays in the file's directory afterwards, whatever
// the result of the search.
ResultCode ListedFileSize(std::string_view path, uint32_t& size) {
  const size_t slash = path.rfind('\\');
  // "QMX:\A.H" splits into "QMX:" and "A.H"; a path without a backslash is refused before the
  // control is asked.
  if (slash == std::string_view::npos) return kResultFileMissing;
  const std::string_view directory = path.substr(0, slash);
  const std::string_view name = path.substr(slash + 1);
  if (const ResultCode changed = ChangeControlDirectory(directory); changed != kResultOk) {
    return changed;
  }
  ControlDirectoryList list;
  uint16_t count = 0;
  uint32_t total = 0;
  if (const ResultCode listed = ReadControlDirectory(list, count, total); listed != kResultOk) {
    return listed;
  }
  for (const ControlDirectoryEntry& entry : list) {
    if (!EqualIgnoringAsciiCase(entry.name, name)) continue;
    size = entry.size;
    return kResultOk;
  }
  return kResultFileMissing;
}

}  // namespace zz
