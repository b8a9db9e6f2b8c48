// A backup archive: the open .BCK file, its directory in memory, the medium it is on and
// the file being written into it (format in archive_format.h). The run that needs one
// makes it and hands it to the drivers and services that write or read it. A file goes
// in through the handle BeginFile gives (ArchiveFile); what the archive must ask of
// the operator comes through the ArchiveOperator it is made with.
//
// Its work is split by concept: opening and closing (backup_archive.cc), the file being
// written (backup_archive_file.cc), the directory (backup_archive_entries.cc), the change
// to the next medium (backup_archive_medium.cc), adding a PC file
// (backup_archive_add_pc_file.cc), and a new archive in place of an old one
// (backup_archive_replacement.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codec/hc01_packer.h"
#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_entry.h"
#include "pcfiles/archive_name_index.h"
#include "pcfiles/archive_operator.h"
#include "platform/dos/dos_files.h"

namespace zz {

enum class ArchiveMode : uint16_t {
  kCreatePlain = 1,
  kCreatePacked = 2,
  kReadPlain = 3,    // becomes kReadPacked for a packed file
  kReadPacked = 4,   // asked for directly: no header check
  kUpdatePlain = 5,  // an existing file keeps its kind (kUpdatePlain or kUpdatePacked)
  kUpdatePacked = 6,
  kCreatedPlain = 7,    // kUpdatePlain on a missing file
  kCreatedPacked = 8,   // kUpdatePacked on a missing file
  kUpdateExisting = 9,  // the file must exist; no header check
};

using MediumNumber = uint16_t;

enum class OpenArchiveResult {
  kOk = 0,
  kFailed = 1,      // cannot open or create (kUpdateExisting: no such file)
  kNotArchive = 2,  // the header is neither magic
  kMediumFull = 4,  // a new file's header did not fit; nothing is left behind
  kInUse = 5,       // another run has it open (reported to the operator, naming the file)
};

// Where the open file stands, how long it is and where its directory starts: what
// tells one medium's archive from another's.
struct ArchiveShape {
  int64_t position = 0;
  int64_t length = 0;
  uint32_t directoryOffset = 0;
};

enum class UpdateStart { kStarted = 0, kNotSaved = 1 };  // not saved: nothing was changed
enum class ReplaceMark { kMarked = 0, kNoneFound = 1 };
enum class DirectoryWrite { kWritten = 0, kFailed = 1 };
enum class EntryLookup { kFound = 0, kNotFound = 1 };
// kWriteFailed: the mark did not reach the disk and the entry is live as before;
// kUncertain: neither the mark nor taking it back could be synced.
enum class TiltResult { kOk = 0, kNotFound = 1, kWriteFailed = 2, kUncertain = 3 };

enum class AddPcFileResult {
  kOk = 0,
  kCannotOpen = 1,
  kNotStored = 2,  // reading it or writing the archive failed; no entry, and the next
                   // file overwrites the partial data
  kTooLarge = 3,   // the archive would pass 4 GiB; as kNotStored
  kIsTheArchive = 4,  // the PC file is the archive itself; nothing written
};

enum class ReplacementSwitch {
  kInForce,  // the new list and the new archive have their names, durably
  kOldKept,  // nothing was switched: the old archive and list stand
  kFailed,   // switched, but the names may not be durable (or the archive's rename
             // failed, leaving a list that names another archive: it is rebuilt when
             // the pair is next opened)
};

enum class SpaceReservation {
  kReserved = 0,  // the block may be written now
  kAborted = 1,   // the operator aborted the medium change (or the full medium could
                  // not be finished)
};
enum class EntryAdd { kAdded = 0, kNoMemory = 1 };
// Where a file's entry leaves it: its ContinuedFlag.
enum class EntryEnd : uint16_t { kEndsHere = 0, kContinuesOnNextMedium = 1 };

class BackupArchive;

// The file being written into a backup archive: BackupArchive::BeginFile starts it at the
// archive's current position, its bytes go in through Append, and Finish adds its entry.
// One file is written at a time; a handle not finished leaves no entry, and its bytes
// stand until the next file is begun behind them or Cut drops them.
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

class BackupArchive {
 public:
  // Medium 1, nothing changed, directory size 0, empty directory, no file open.
  explicit BackupArchive(ArchiveOperator& archiveOperator);
  // Closes the file; an update not put in force is undone.
  ~BackupArchive();
  BackupArchive(const BackupArchive&) = delete;
  BackupArchive& operator=(const BackupArchive&) = delete;

  // --- The file (backup_archive.cc)

  // Opens `path` as `mode` says (see ArchiveMode). A newly created file gets its header;
  // the free space of its drive is taken as the room of the medium.
  OpenArchiveResult Open(std::string_view path, ArchiveMode mode);
  // Closes the file if one is open; false when its data could not be flushed. An
  // update not put in force by WriteDirectory is undone first.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return name_; }
  ArchiveMode Mode() const { return mode_; }
  bool Packed() const;  // kCreatePacked, kReadPacked, kUpdatePacked, kCreatedPacked
  // What the run expects to store: the room a new archive needs beside the old one.
  void ExpectSize(uint32_t bytes) { expectedSize_ = bytes; }
  // The data bytes of every entry added since the archive was made, on every medium.
  uint32_t StoredDataSize() const { return storedSize_; }
  // Reads from the archive's position; fewer bytes at the end of the file.
  size_t Read(void* buffer, size_t size);
  std::optional<ArchiveShape> CurrentShape();
  // Sets the stream's buffer (tests make every write reach the disk at once).
  void SetBufferSize(size_t bytes);

  // --- The file being written (backup_archive_file.cc)

  // The file now being written starts at the current position: its bytes go in and
  // its entry is added through the handle.
  ArchiveFile BeginFile(std::string_view name);
  // The bytes of the file begun last that are on the current medium.
  uint32_t CurrentFileSize() const { return currentSize_; }

  // --- The directory (backup_archive_entries.cc)

  // Reads the directory of the open file into memory. A file just created (kCreatedPlain,
  // kCreatedPacked) has nothing to read. An archive without a directory
  // (never finished, "0000") reads as empty; any other offset past the end of the file
  // is damage. In the update modes new data then go behind everything in the file, so
  // that the directory in force stays intact until WriteDirectory replaces it.
  archive::DirectoryResult ReadDirectory();
  const std::vector<ArchiveEntry>& Directory() const { return directory_; }
  // Lookups go through the read modes' own index: the directory in memory is not needed.
  void DropDirectory();
  // Starts changing an existing archive after ReadDirectory: saves the undo record
  // (archive_undo.h), so that from here on the archive reads as before until
  // WriteDirectory has put the new directory in force. Close before that puts the old
  // state back.
  UpdateStart BeginUpdate();
  // Marks the first live entry of `name` deleted, other than the one the last AddPcFile
  // added.
  ReplaceMark MarkEntryReplaced(std::string_view name);
  // Writes the in-memory directory behind the data, cuts off whatever follows it, syncs,
  // and only then switches the header's offset to it (and syncs again); then empties the
  // in-memory directory. After kFailed the header still names the directory it named
  // before.
  DirectoryWrite WriteDirectory();
  // Positions the file at the data of the first live entry `name`.
  EntryLookup FindEntry(std::string_view name, uint32_t& size, uint16_t& continuedFlag);
  // Marks the first live entry `name` deleted in the file, keeping its length; kOk once
  // the mark is synced.
  TiltResult TiltEntry(std::string_view name);
  // A backup archive that a fatal stop leaves gets the directory of the files stored so
  // far, behind the last of them, so that it stays readable. No effect on other archives.
  void SaveDirectoryOfStoppedBackup();

  // --- The medium (backup_archive_medium.cc)

  MediumNumber Medium() const { return mediumNumber_; }
  // The medium a reader goes on to (a restore starts at the list's last one).
  void SetMedium(MediumNumber number) { mediumNumber_ = number; }
  // The current medium number; true once after each medium change.
  bool TakeMediumChange(MediumNumber& number);
  // Bytes still free on the medium as counted since the last open.
  uint32_t FreeSpace() const { return freeSpace_; }
  // The sum of name length + 11 over every entry added; kept across media.
  uint32_t DirectorySize() const { return directorySize_; }

  // --- Adding a PC file (backup_archive_add_pc_file.cc)

  // Copies a PC file (read in text mode) to the end of the data, packed or plain, and
  // adds its entry under `name`, with no space check and no medium change. Its bytes
  // have left the program's buffers when it returns kOk.
  AddPcFileResult AddPcFile(std::string_view pcPath, std::string_view name, bool packed);

  // --- A new archive in place of an existing one (backup_archive_replacement.cc)
  //
  // Written under the archive's name with ".PART" and closed whole, it waits under its
  // own name until the run decides. A backup that finished puts it in force together
  // with its list; one that did not drops it, and the old archive and its list stay as
  // they were.

  // From now on a replacement that Close closes whole waits for the run's decision
  // instead of taking the archive's name at once (a backup holds it; other writers of a
  // new archive put it in force when they close it).
  void HoldReplacement() { holdsReplacement_ = true; }
  // The file is being written as a replacement.
  bool WritesReplacement() const { return !replacementName_.empty(); }
  // A replacement closed with its directory waits for PutReplacementInForce or
  // DropReplacement.
  bool ReplacementPending() const { return !pendingReplacement_.empty(); }
  // The name the waiting replacement stands under.
  const std::string& PendingReplacement() const { return pendingReplacement_; }
  // Gives the list written and synced as `listPart` the name `listName`, then the new
  // archive its name, syncing the directory after each step: after a crash at any point
  // the list names the archive beside it, or the pair is the old one, or the list names
  // an archive that is not there, which the next run notices (list_in_step.h).
  ReplacementSwitch PutReplacementInForce(std::string_view listPart, std::string_view listName);
  // Removes the waiting replacement; the old archive keeps its name.
  void DropReplacement();

 private:
  friend class ArchiveFile;

  // The current file (through ArchiveFile).
  EntryAdd AddEntry(EntryEnd end);
  bool WriteFileData(const void* data, size_t size);
  bool RewindFile();
  bool CutFile();
  SpaceReservation ReserveSpace(uint16_t length);

  // Open's and Close's steps.
  OpenArchiveResult FailOpen(std::string_view path, bool created);
  bool OpenReplacement(std::string_view path);
  OpenArchiveResult WriteNewHeader(std::string_view path, bool replaces, bool created);
  OpenArchiveResult CheckHeader(ArchiveMode asked);
  bool SetReplacementAside(bool closed);
  void SettleReplacement();

  // The medium change's steps.
  bool Fits(uint32_t length, bool strict) const;
  bool SameMediumOffered(const std::string& path) const;
  bool FinishMedium();

  // The bytes the directory will take with one more record of `name` (AddPcFile).
  uint64_t DirectoryBytesWith(std::string_view name);

  ArchiveOperator& operator_;
  std::unique_ptr<dos::Stream> file_;
  // Held while the file is open: exclusive for the modes that write, shared for reading.
  std::unique_ptr<dos::FileLock> lock_;
  std::string name_;
  ArchiveMode mode_{};  // none before the first Open
  uint32_t startOffset_ = 0;
  uint32_t currentSize_ = 0;
  std::string currentName_;
  uint32_t directorySize_ = 0;  // name length + 11 of every entry added; kept across media
  uint32_t storedSize_ = 0;     // data bytes of every entry added; kept across media
  uint32_t freeSpace_ = 0;
  MediumNumber mediumNumber_ = 1;
  bool mediumChanged_ = false;
  std::vector<ArchiveEntry> directory_;
  ArchiveNameIndex nameIndex_;  // cleared with the directory
  std::unique_ptr<hc01::Packer> packer_;  // kept from one added file to the next
  // What the header's DirectoryOffset holds on the disk: put back when switching it to
  // a new directory fails.
  uint32_t committedDirectoryOffset_ = 0;
  // An update of an existing file is under way: its undo record is on the disk.
  bool updateInForce_ = false;
  // A new archive in place of an existing one is written under this name and takes the
  // archive's name when it is closed, so that a run killed on the way leaves the old
  // archive whole. Empty while a file is written under its own name.
  std::string replacementName_;
  // A replacement closed whole: it waits under its own name until the run puts it in
  // force or drops it.
  std::string pendingReplacement_;
  bool holdsReplacement_ = false;
  std::unique_ptr<dos::FileLock> replacementLock_;
  uint32_t expectedSize_ = 0;

  // The entry the last AddPcFile added; MarkEntryReplaced never takes it for the older
  // copy.
  std::optional<size_t> lastAddedEntry_;
  // Length and directory offset of the medium ReserveSpace finished last, to notice
  // the same medium offered again.
  std::optional<std::pair<int64_t, uint32_t>> finishedMedium_;
  // In the read modes: the first live record of each name of the open file, read at
  // the first lookup, so that a restore of many files reads the directory once.
  std::optional<std::unordered_map<std::string, ArchiveEntry>> readIndex_;
};

// How many bytes the drive lacks for a new archive of about `expectedSize` bytes beside
// the existing one at `path` (0 when it fits, or there is none): without them a backup
// writes over the old archive as it goes.
uint64_t RoomMissingBesideTheArchive(std::string_view path, uint32_t expectedSize);
// The shape of the archive file at `path` (position 0): what its list's mark names.
std::optional<ArchiveShape> ArchiveFileShape(std::string_view path);

}  // namespace zz
