// The operations on the run's backup archive (format in archive_format.h, state in
// archive_state.h). Results are small codes, 0 for success, as documented per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_state.h"

namespace zz {

// Medium 1, nothing changed, directory size 0, empty directory; closes an open file.
void CreateArchiveState();

enum OpenArchiveResult : int {
  kOpenOk = 0,
  kOpenFailed = 1,     // cannot open or create (mode 9: no such file)
  kOpenNotArchive = 2, // the header is neither magic
  kOpenNoState = 3,
};
// Opens `path` as `mode` says (see ArchiveMode). A newly created file gets its header;
// the free space of its drive is taken as the room of the medium.
int OpenArchive(std::string_view path, uint16_t mode);
uint16_t GetArchiveMode();
bool ArchivePacked();  // modes 2, 4, 6, 8
uint32_t CurrentFileSize();

// Reads the directory of the open file into memory (results in archive_directory.h:
// 0 complete, 1 no memory, 2 damaged, 3 stopped after a continued entry, 4 file ends
// in a name). Modes 7 and 8 have nothing to read. An archive without a directory
// (never finished) reads as empty; in the update modes new data then go behind
// everything in the file.
int ReadDirectory();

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
};
// Copies a PC file (read in text mode) to the end of the data, packed or plain, and
// adds its entry under `name`.
int AddPcFile(std::string_view pcPath, std::string_view name, bool packed);

// Writes the in-memory directory behind the data and its offset into the header, then
// empties it: 0, or 1 write failed.
int WriteDirectory();

// Positions the file at the data of the first live entry `name`: 0, or 1 not found.
int FindEntry(std::string_view name, uint32_t& size, uint16_t& continuedFlag);

enum TiltResult : int { kTiltOk = 0, kTiltNotFound = 1, kTiltWriteFailed = 2 };
// Marks the first live entry `name` deleted in the file, keeping its length.
int TiltEntry(std::string_view name);

// Closes the file if one is open; false when its data could not be flushed.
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
// Reads from the archive's position; fewer bytes at the end of the file.
size_t ReadArchiveData(void* buffer, size_t size);
// A backup archive that a fatal stop leaves gets the directory of the files stored so
// far, behind the last of them, so that it stays readable. No effect on other archives.
void SaveDirectoryOfStoppedBackup();

}  // namespace zz
