// Loading list files into the ReadList.
#include <memory>
#include <new>

#include "base/run_state.h"
#include "pcfiles/list_file.h"
#include "pcfiles/text_line.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// The comment is cut and the blanks around the rest trimmed; empty when nothing is left.
std::string_view NormalisedPiece(std::string_view piece) {
  // A NUL ends the text, as it ends a C string.
  piece = piece.substr(0, piece.find('\0'));
  piece = piece.substr(0, piece.find(';'));
  size_t end = piece.find_last_not_of(" \t\n");
  if (end == std::string_view::npos) return {};
  piece = piece.substr(0, end + 1);
  return piece.substr(piece.find_first_not_of(" \t"));
}

}  // namespace

ReadList& TheReadList() { return OnePerRun<ReadList>(); }

int LoadListFile(std::string_view name) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(name, "rt");
  if (!file) return 1;
  std::deque<std::string>& lines = TheReadList().lines;
  std::string piece;
  try {
    while (ReadTextLine(*file, piece, kListPieceLength)) {
      std::string_view line = NormalisedPiece(piece);
      if (!line.empty()) lines.emplace_back(line);
    }
  } catch (const std::bad_alloc&) {
    return 2;
  }
  // A read error must not pass for the end of the list.
  return file->LastError() == dos::Error::kNone ? 0 : 1;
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

}  // namespace zz
