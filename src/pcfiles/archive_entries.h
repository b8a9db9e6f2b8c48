// The directory of the open archive: read into memory, entries added and marked,
// lookups and deletion marks on the file, and the new directory put in force.
#pragma once

#include <cstdint>
#include <string_view>

#include "pcfiles/archive_directory.h"

namespace zz {

// Reads the directory of the open file into memory (results in archive_directory.h:
// 0 complete, 1 no memory, 2 damaged, 3 stopped after a continued entry, 4 file ends
// in a name). Modes 7 and 8 have nothing to read. An archive without a directory
// (never finished, "0000") reads as empty; any other offset past the end of the file
// is damage. In the update modes new data then go behind everything in the file, so
// that the directory in force stays intact until WriteDirectory replaces it.
int ReadDirectory();

// Starts changing an existing archive after ReadDirectory: saves the undo record
// (archive_undo.h), so that from here on the archive reads as before until
// WriteDirectory has put the new directory in force. CloseArchive before that puts
// the old state back. 0, or 1 the record could not be saved (nothing was changed).
int BeginArchiveUpdate();

// Appends the current file as an entry: 0, or 1 out of memory.
int AddEntry(uint16_t continuedFlag);

// Marks the first live entry of `name` deleted, other than the one the last AddPcFile
// added: 0 marked, 1 none.
int MarkEntryReplaced(std::string_view name);

// Writes the in-memory directory behind the data, cuts off whatever follows it, syncs,
// and only then switches the header's offset to it (and syncs again); then empties the
// in-memory directory. 0, or 1 a write failed: the header then still names the
// directory it named before.
int WriteDirectory();

// Positions the file at the data of the first live entry `name`: 0, or 1 not found.
int FindEntry(std::string_view name, uint32_t& size, uint16_t& continuedFlag);

enum TiltResult : int { kTiltOk = 0, kTiltNotFound = 1, kTiltWriteFailed = 2 };
// Marks the first live entry `name` deleted in the file, keeping its length.
int TiltEntry(std::string_view name);

// A backup archive that a fatal stop leaves gets the directory of the files stored so
// far, behind the last of them, so that it stays readable. No effect on other archives.
void SaveDirectoryOfStoppedBackup();

}  // namespace zz
