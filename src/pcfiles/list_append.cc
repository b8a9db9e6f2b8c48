// The direct append to the .LST of the add and tilt runs.
#include <memory>

#include "base/run_state.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/console.h"
#include "pcfiles/list_file.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// With this much room left at the last look, the next lines fit without a new look:
// only a drive this close to full can refuse a list line, and should other writes fill
// it sooner, the line's own write fails and ends the run the same way.
constexpr uint32_t kRoomTrustedWithoutALook = 1024 * 1024;

struct DirectListState {
  std::unique_ptr<dos::Stream> list;
  std::string path;
  // The free space of the list's drive at the last look, less what was appended since.
  uint32_t room = 0;
  bool looked = false;
};

DirectListState& DirectList() { return OnePerRun<DirectListState>(); }

bool RoomFor(size_t length) {
  DirectListState& state = DirectList();
  if (!state.looked || state.room < kRoomTrustedWithoutALook + length) {
    state.room = FreeBytesOnDrive(Program().backupFileName);
    state.looked = true;
  }
  if (state.room < length + 1) return false;
  state.room -= static_cast<uint32_t>(length);
  return true;
}

}  // namespace

namespace {

int OpenList(std::string_view baseName, std::string_view mode) {
  DirectListState& state = DirectList();
  if (state.list) state.list->Close();
  state.path = ReplaceExtension(baseName, ".LST");
  state.list = dos::Files().Open(state.path, mode);
  state.looked = false;
  return state.list ? 0 : 1;
}

}  // namespace

int OpenListForAppend(std::string_view baseName) { return OpenList(baseName, "at"); }

int OpenListAfresh(std::string_view baseName) { return OpenList(baseName, "wt"); }

void AppendListDirect(std::string_view text) {
  DirectListState& state = DirectList();
  if (!state.list) return;
  if (!RoomFor(text.size())) EndProgram(3);
  // Each append reaches the file at once, so that a failure shows here and not unseen
  // at the end of the program.
  if (state.list->Write(text) != text.size() || !state.list->Flush()) EndProgram(3);
}

bool CloseListDirect() {
  DirectListState& state = DirectList();
  if (!state.list) return true;
  bool ok = state.list->Close();
  state.list.reset();
  // A list created by this run is there after a power loss too.
  return dos::Files().SyncDirectoryOf(state.path) && ok;
}

}  // namespace zz
