#include "pcfiles/list_file.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "base/run_state.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "pcfiles/disk_space.h"
#include "pcfiles/file_extension.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/text_line.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// The comment is cut and the blanks around the rest trimmed; empty when nothing is left.
std::string_view NormalisedPiece(std::string_view piece) {
  // A NUL ends the text, as it ends a C string.
  piece = piece.substr(0, piece.find('\0'));
  // A comment begins at the first ";", except inside the path of an entry as the program
  // writes it (path, two tabs, size): a control may have ";" in a file name.
  size_t comment = piece.find(';');
  const size_t tabs = piece.find(list_file::kEntrySeparator);
  const size_t text = piece.find_first_not_of(" \t");
  if (comment != std::string_view::npos && tabs != std::string_view::npos && comment < tabs &&
      comment != text) {
    comment = piece.find(';', tabs);
  }
  piece = piece.substr(0, comment);
  size_t end = piece.find_last_not_of(" \t\n");
  if (end == std::string_view::npos) return {};
  piece = piece.substr(0, end + 1);
  return piece.substr(piece.find_first_not_of(" \t"));
}

}  // namespace

ReadList& TheReadList() { return OnePerRun<ReadList>(); }

ListLoad LoadListFile(std::string_view name) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(name, "rt");
  if (!file) return ListLoad::kCannotOpen;
  std::deque<std::string>& lines = TheReadList().lines;
  std::string piece;
  try {
    while (ReadTextLine(*file, piece, kListPieceLength)) {
      std::string_view line = NormalisedPiece(piece);
      if (!line.empty()) lines.emplace_back(line);
    }
  } catch (const std::bad_alloc&) {
    return ListLoad::kNoMemory;
  }
  // A read error must not pass for the end of the list.
  return file->LastError() == dos::Error::kNone ? ListLoad::kLoaded : ListLoad::kCannotOpen;
}

std::optional<list_file::ArchiveMark> LastArchiveMark(std::string_view name) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(name, "rt");
  if (!file) return std::nullopt;
  std::optional<list_file::ArchiveMark> last;
  std::string piece;
  while (ReadTextLine(*file, piece, kListPieceLength)) {
    if (std::optional<list_file::ArchiveMark> mark = list_file::ArchiveMarkOfLine(piece)) last = mark;
  }
  return file->LastError() == dos::Error::kNone ? last : std::nullopt;
}

bool TakeListLine(std::string& line) {
  std::deque<std::string>& lines = TheReadList().lines;
  if (lines.empty()) {
    line.clear();
    return true;
  }
  line = std::move(lines.front());
  lines.pop_front();
  return lines.empty();
}

void DiscardReadList() { TheReadList().lines.clear(); }

std::string_view ListEntryPath(std::string_view line) {
  const size_t tabs = line.find(list_file::kEntrySeparator);
  return line.substr(0, tabs != std::string_view::npos ? tabs : line.find_first_of(" \t"));
}

std::optional<uint32_t> ListEntrySize(std::string_view line) {
  std::string_view rest = line.substr(ListEntryPath(line).size());
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
  const size_t digits = std::min(rest.size(), rest.find_first_not_of("0123456789"));
  if (digits == 0 || digits > 10) return std::nullopt;
  const uint64_t size = std::stoull(std::string(rest.substr(0, digits)));
  if (size > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(size);
}

// The direct append to the .LST of the add and tilt runs.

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

ListOpen OpenList(std::string_view baseName, std::string_view mode) {
  DirectListState& state = DirectList();
  if (state.list) state.list->Close();
  state.path = ReplaceExtension(baseName, ".LST");
  state.list = dos::Files().Open(state.path, mode);
  state.looked = false;
  return state.list ? ListOpen::kOpened : ListOpen::kCannotOpen;
}

}  // namespace

ListOpen OpenListForAppend(std::string_view baseName) { return OpenList(baseName, "at"); }

ListOpen OpenListAfresh(std::string_view baseName) { return OpenList(baseName, "wt"); }

void AppendListDirect(std::string_view text) {
  DirectListState& state = DirectList();
  if (!state.list) return;
  if (!RoomFor(text.size())) EndProgram(3);
  // Each append reaches the file at once, so that a failure shows here and not unseen
  // at the end of the program.
  if (state.list->Write(text) != text.size() || !state.list->Flush()) EndProgram(3);
}

bool SyncListDirect() {
  DirectListState& state = DirectList();
  return !state.list || state.list->Sync();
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
