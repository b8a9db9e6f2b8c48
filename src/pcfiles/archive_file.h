// The file being written into a backup archive: BackupArchive::BeginFile starts it at the
// archive's current position, its bytes go in through Append, and Finish adds its entry.
// One file is written at a time; a handle not finished leaves no entry, and its bytes
// stand until the next file is begun behind them or Cut drops them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zz {

class BackupArchive;

enum class SpaceReservation {
  kReserved = 0,  // the block may be written now
  kAborted = 1,   // the operator aborted the medium change (or the full medium could
                  // not be finished)
};
enum class EntryAdd { kAdded = 0, kNoMemory = 1 };
// Where a file's entry leaves it: its ContinuedFlag.
enum class EntryEnd : uint16_t { kEndsHere = 0, kContinuesOnNextMedium = 1 };

class ArchiveFile {
 public:
  // Makes room for a block of `length` bytes on the medium. Where it does not fit, the
  // file's part so far ends the full medium's directory as going on, the operator is
  // asked for the next medium, and the file goes on at the start of its data.
  SpaceReservation ReserveSpace(uint16_t length);
  // Writes bytes of the file and counts them in its size; false on failure.
  bool Append(const void* data, size_t size);
  // Puts the position back to where the file started.
  bool Rewind();
  // Puts the position back to where the file started and drops everything behind it,
  // so that the directory written next ends the file.
  bool Cut();
  // Adds the file's entry: the file ends on this medium, or (written as the last entry
  // of a medium) goes on on the next.
  EntryAdd Finish(EntryEnd end);
  // The bytes of the file on the current medium, and where they begin there.
  uint32_t Size() const;
  uint32_t Offset() const;

 private:
  friend class BackupArchive;
  explicit ArchiveFile(BackupArchive& archive) : archive_(&archive) {}

  BackupArchive* archive_;
};

}  // namespace zz
