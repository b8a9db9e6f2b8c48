// Reading list files back, and the direct append of the add and tilt runs.
//
// Reading: `LoadListFile` appends the normalised lines of a list file to the run's
// `ReadList`. A file line is read in pieces of at most 254 characters (a longer line
// gives several); each piece is cut at its first ";" (one in the path of an entry line
// written as path, two tabs, size is part of the path), stripped of trailing blanks, tabs
// and line feeds and of leading blanks and tabs, and dropped when nothing is left.
//
// Direct append: the add and tilt runs write to the existing .LST while they run.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "pcfiles/list_file_texts.h"

namespace zz {

inline constexpr size_t kListPieceLength = 254;

// The lines of a list file read back; one per run. The restore reorders `lines`
// in place before it takes them.
struct ReadList {
  std::deque<std::string> lines;
};

ReadList& TheReadList();

enum class ListLoad {
  kLoaded = 0,
  kCannotOpen = 1,
  kNoMemory = 2,  // the lines read so far stay
};
ListLoad LoadListFile(std::string_view name);

// Moves the next line into `line` and returns true when no line follows it. On an
// empty list `line` is cleared and the result is true.
bool TakeListLine(std::string& line);

void DiscardReadList();

// The last archive mark (list_file_texts.h) of the list file `name`; none when the file
// cannot be read or carries no mark.
std::optional<list_file::ArchiveMark> LastArchiveMark(std::string_view name);

// The control path of a [BACKUPLIST] or [SCANLIST] line. The program writes the path,
// two tabs and the size, so a path with blanks in it (a control may name files so) is
// taken whole up to the tabs; a line without them, written by hand, ends its path at
// the first blank or tab.
std::string_view ListEntryPath(std::string_view line);
// The size that follows the path of such a line: the file's size on the control. None
// when the line has no number there (a hand-made line) or one too large for a file.
std::optional<uint32_t> ListEntrySize(std::string_view line);

// Opens `baseName` with the extension ".LST" for text append; a missing file is
// created.
enum class ListOpen { kOpened = 0, kCannotOpen = 1 };
ListOpen OpenListForAppend(std::string_view baseName);
// As OpenListForAppend, but an existing list is replaced.
ListOpen OpenListAfresh(std::string_view baseName);

// Writes `text` unchanged to the list opened by `OpenListForAppend` (nothing when none
// is open). Ends the program with exit code 3 and no message when the drive of
// `Program().backupFileName` has fewer than `text.size() + 1` bytes free, or when the write fails.
void AppendListDirect(std::string_view text);

// Makes what was appended so far durable; false when it is not.
bool SyncListDirect();

// Closes the list opened by `OpenListForAppend`; false when the last data could not
// be written. Without a call it is closed when the program ends.
bool CloseListDirect();

}  // namespace zz
