// Sending one archived file back to the control (protocol in file_transfer.h).
//
// `archive` is open for reading. A file whose entry says it continues on the next
// medium is followed there: the operator is asked for that medium, and the data go on
// in the same transfer, without a new C_FL.
#pragma once

#include <string_view>

#include "common/result_code.h"
#include "pcfiles/backup_archive.h"
#include "services/file_transfer.h"

namespace zz {

inline constexpr ResultCode kResultFileMissing = 32;   // no such file
inline constexpr ResultCode kResultNoFileAccess = 45;  // the file cannot be read
// The program's own: a packed stream that showed damage on its way out, before the
// damaged part was sent (the control is told with T_BD). No control error has this
// number; the control's own start at 30.
inline constexpr ResultCode kResultPackedStreamDamaged = 25;

// Sends `path` with `kind` (binary or packed): S_FL blocks of at most the telegram size
// in force less the code, never more than the entry's size. Results:
//   0     sent and ended with T_FD
//   32    no entry of that name on the open medium
//   45    the next medium cannot be opened or does not hold the file, or an archive
//         ends before the entry's size (what there is goes, then T_BD breaks off)
//   111   Escape (the control is told with T_BD), or the medium change was aborted
//   25    packed data that go on on the next medium did not unpack (the control is
//         told with T_BD before the damaged block, or before T_FD for a cut stream);
//         a packed file of one medium is for the caller to check before sending
//   a telegram or link error of an exchange (the control is left to time out)
ResultCode SendArchiveFile(BackupArchive& archive, std::string_view path, TransferKind kind);

// What a text send could not carry as the archive holds it: the control takes a NUL
// for the end of a line, and a CR LF line end goes as the line end alone.
struct TextSendChanges {
  bool nulAsLineEnd = false;
  bool carriageReturnDropped = false;
  bool Any() const { return nulAsLineEnd || carriageReturnDropped; }
};

// The text form: lines, each ended by a NUL instead of its line feed (a CR LF by one
// NUL; a CR elsewhere is data), as many as fit in 1020 bytes, or one per telegram when
// the control reported no feature flags; a line that does not fit goes alone in the
// next telegram. The reading stops at the entry's size and at the end of the archive
// (which breaks the file off, as SendArchiveFile does); a last line without a line
// feed goes as it is. Every byte of the entry goes out;
// `changes` tells which of them the control will not store as they are. Results as
// SendArchiveFile, except that a file missing on the next medium gives 32.
ResultCode SendArchiveTextFile(BackupArchive& archive, std::string_view path,
                               TextSendChanges& changes);

}  // namespace zz
