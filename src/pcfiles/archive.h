// The run's backup archive file: opening and closing it, and reading and writing the
// data of the file being stored (format in archive_format.h, state in archive_state.h;
// its directory in archive_entries.h, the medium change in archive_medium.h, adding a
// PC file in archive_add_pc_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pcfiles/archive_state.h"

namespace zz {

// Medium 1, nothing changed, directory size 0, empty directory; closes an open file.
// `archiveOperator` is asked for the next medium and told of problems.
void CreateArchiveState(ArchiveOperator& archiveOperator);

enum class OpenArchiveResult {
  kOk = 0,
  kFailed = 1,      // cannot open or create (kUpdateExisting: no such file)
  kNotArchive = 2,  // the header is neither magic
  kNoState = 3,
  kMediumFull = 4,  // a new file's header did not fit; nothing is left behind
  kInUse = 5,       // another run has it open (reported as a problem naming the file)
};
// Opens `path` as `mode` says (see ArchiveMode). A newly created file gets its header;
// the free space of its drive is taken as the room of the medium.
OpenArchiveResult OpenArchive(std::string_view path, ArchiveMode mode);
// How many bytes the drive lacks for a new archive of about `expectedSize` bytes beside
// the existing one at `path` (0 when it fits, or there is none): without them a backup
// writes over the old archive as it goes.
uint64_t RoomMissingBesideTheArchive(std::string_view path, uint32_t expectedSize);
ArchiveMode GetArchiveMode();
bool ArchivePacked();  // kCreatePacked, kReadPacked, kUpdatePacked, kCreatedPacked
uint32_t CurrentFileSize();
// The data bytes of every entry added since CreateArchiveState, on every medium.
uint32_t StoredDataSize();

// Closes the file if one is open; false when its data could not be flushed. An
// update not put in force by WriteDirectory is undone first.
bool CloseArchive();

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
// The shape of the archive file at `path` (position 0): what its list's mark names.
std::optional<ArchiveShape> ArchiveFileShape(std::string_view path);

// Reads from the archive's position; fewer bytes at the end of the file.
size_t ReadArchiveData(void* buffer, size_t size);

}  // namespace zz
