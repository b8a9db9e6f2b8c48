// The direct append to the .LST of the add and tilt runs.
#include <memory>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console.h"
#include "pcfiles/list_file.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

std::unique_ptr<dos::Stream>& DirectList() {
  static std::unique_ptr<dos::Stream> list;
  return list;
}

}  // namespace

int OpenListForAppend(std::string_view baseName) {
  std::unique_ptr<dos::Stream>& list = DirectList();
  if (list) list->Close();
  list = dos::Files().Open(ReplaceExtension(baseName, ".LST"), "at");
  return list ? 0 : 1;
}

void AppendListDirect(std::string_view text) {
  std::unique_ptr<dos::Stream>& list = DirectList();
  if (!list) return;
  if (FreeBytesOnDrive(Program().backupFileName) < text.size() + 1) EndProgram(3);
  // Each append reaches the file at once, so that a failure shows here and not unseen
  // at the end of the program.
  if (list->Write(text) != text.size() || !list->Flush()) EndProgram(3);
}

bool CloseListDirect() {
  std::unique_ptr<dos::Stream>& list = DirectList();
  if (!list) return true;
  bool ok = list->Close();
  list.reset();
  return ok;
}

}  // namespace zz
