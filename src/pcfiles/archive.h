// The operations on the run's backup archive (format in archive_format.h, state in
// archive_state.h). Results are small codes, 0 for success, as documented per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_state.h"

namespace zz {

// Medium 1, nothing changed, directory size 0, empty directory; closes an open file.
void CreateArchiveState();

enum class OpenArchiveResult {
  kOk = 0,
  kFailed = 1,      // cannot open or create (mode 9: no such file)
  kNotArchive = 2,  // the header is neither magic
  kNoState = 3,
  kMediumFull = 4,  // a new file's header did not fit; nothing is left behind
};
// Opens `path` as `mode` says (see ArchiveMode). A newly created file gets its header;
// the free space of its drive is taken as the room of the medium.
OpenArchiveResult OpenArchive(std::string_view path, uint16_t mode);
uint16_t GetArchiveMode();
bool ArchivePacked();  // modes 2, 4, 6, 8
uint32_t CurrentFileSize();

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

enum AddPcFileResult : int {
  kAddPcFileOk = 0,
  kAddPcFileCannotOpen = 1,
  kAddPcFileNotStored = 2,  // reading it or writing the archive failed; no entry, and
                            // the next file overwrites the partial data
  kAddPcFileTooLarge = 3,   // the archive would pass 4 GiB; as kAddPcFileNotStored
};
// Copies a PC file (read in text mode) to the end of the data, packed or plain, and
// adds its entry under `name`. Its bytes have left the program's buffers when it
// returns kAddPcFileOk.
int AddPcFile(std::string_view pcPath, std::string_view name, bool packed);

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

// Closes the file if one is open; false when its data could not be flushed. An
// update not put in force by WriteDirectory is undone first.
bool CloseArchive();

// Makes room for a block of `length` bytes, changing the medium when it does not fit:
// 0 the block may be written now; 1 the operator aborted the medium change (or the
// full medium could not be finished).
int ReserveSpace(uint16_t length);

// The current medium number; 1 once after each medium change, else 0.
int TakeMediumChange(MediumNumber& number);

// For the transfers: the file now being written starts at the current position.
void StartArchiveFile(std::string_view name);
// Writes data of the current file and counts them in its size; false on failure.
bool WriteArchiveData(const void* data, size_t size);
// Puts the position back to where the current file started.
bool RewindArchiveFile();
// Puts the position back to where the current file started and drops everything
// behind it, so that the directory written next ends the file.
bool CutArchiveFile();
// Where the open file stands, how long it is and where its directory starts: what
// tells one medium's archive from another's.
struct ArchiveShape {
  int64_t position = 0;
  int64_t length = 0;
  uint32_t directoryOffset = 0;
};
std::optional<ArchiveShape> CurrentArchiveShape();

// Reads from the archive's position; fewer bytes at the end of the file.
size_t ReadArchiveData(void* buffer, size_t size);
// A backup archive that a fatal stop leaves gets the directory of the files stored so
// far, behind the last of them, so that it stays readable. No effect on other archives.
void SaveDirectoryOfStoppedBackup();

}  // namespace zz
