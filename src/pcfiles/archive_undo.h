// The undo record of an update of an existing archive.
//
// An update writes its data over the old directory and a new directory behind them,
// then switches the header's DirectoryOffset. Before the first byte is overwritten,
// what the update may change is saved beside the archive (the archive's name with the
// extension ".UND"):
//
//   8 bytes  "ZZUNDO01"
//   u64      the archive's length before the update
//   4 bytes  the DirectoryOffset field as it was
//   u32      n, the length of the old directory
//   n bytes  the old directory, from its offset to the old end of the file
//   u64      FNV-1a over everything before it
//
// All integers little-endian. The record is synced before the archive is touched, so a
// record that is cut short or fails its check means the archive was never touched and
// is dropped. Removing the record commits the update; a record left behind (a failed
// update, a killed process) is played back by the next open of the archive: the old
// directory and header bytes are written back and the file is cut to its old length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace zz::archive {

std::string UndoRecordName(std::string_view archivePath);

// Saves the undo record for `archive`, whose directory starts at `directoryOffset`
// (beyond `length` for an archive never finished); false when it is not on the disk.
bool SaveUndoRecord(std::string_view archivePath, dos::Stream& archive,
                    uint32_t directoryOffset, int64_t length);

// Plays back an undo record on `archive` (opened for update) and removes it.
bool PlayBackUndoRecord(std::string_view archivePath, dos::Stream& archive);

// Plays back an undo record left beside `archivePath`, if there is one: true when the
// archive is now as it was before the update (or there was nothing to do).
bool RecoverArchive(std::string_view archivePath);

// Commits the update: the record goes. False when it could not be removed.
bool DropUndoRecord(std::string_view archivePath);

}  // namespace zz::archive
