// The directory of the open archive: read into memory, entries added and marked,
// lookups and deletion marks on the file, and the new directory put in force.
#pragma once

#include <cstdint>
#include <string_view>

#include "pcfiles/archive_directory.h"

namespace zz {

// Reads the directory of the open file into memory. A file just created (kCreatedPlain,
// kCreatedPacked) has nothing to read. An archive without a directory
// (never finished, "0000") reads as empty; any other offset past the end of the file
// is damage. In the update modes new data then go behind everything in the file, so
// that the directory in force stays intact until WriteDirectory replaces it.
archive::DirectoryResult ReadDirectory();

// Starts changing an existing archive after ReadDirectory: saves the undo record
// (archive_undo.h), so that from here on the archive reads as before until
// WriteDirectory has put the new directory in force. CloseArchive before that puts
// the old state back.
enum class UpdateStart { kStarted = 0, kNotSaved = 1 };  // not saved: nothing was changed
UpdateStart BeginArchiveUpdate();

// Appends the current file as an entry.
enum class EntryAdd { kAdded = 0, kNoMemory = 1 };
EntryAdd AddEntry(uint16_t continuedFlag);

// Marks the first live entry of `name` deleted, other than the one the last AddPcFile
// added.
enum class ReplaceMark { kMarked = 0, kNoneFound = 1 };
ReplaceMark MarkEntryReplaced(std::string_view name);

// Writes the in-memory directory behind the data, cuts off whatever follows it, syncs,
// and only then switches the header's offset to it (and syncs again); then empties the
// in-memory directory. After kFailed the header still names the directory it named
// before.
enum class DirectoryWrite { kWritten = 0, kFailed = 1 };
DirectoryWrite WriteDirectory();

// Positions the file at the data of the first live entry `name`.
enum class EntryLookup { kFound = 0, kNotFound = 1 };
EntryLookup FindEntry(std::string_view name, uint32_t& size, uint16_t& continuedFlag);

// kWriteFailed: the mark did not reach the disk and the entry is live as before;
// kUncertain: neither the mark nor taking it back could be synced.
enum class TiltResult { kOk = 0, kNotFound = 1, kWriteFailed = 2, kUncertain = 3 };
// Marks the first live entry `name` deleted in the file, keeping its length; kOk once
// the mark is synced.
TiltResult TiltEntry(std::string_view name);

// A backup archive that a fatal stop leaves gets the directory of the files stored so
// far, behind the last of them, so that it stays readable. No effect on other archives.
void SaveDirectoryOfStoppedBackup();

}  // namespace zz
