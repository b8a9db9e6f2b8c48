// How a backup run (full backup, scan-list backup, kernel dump) leaves its archive and
// list. A backup over an existing archive writes the new one beside it
// (BackupArchive's replacement); only a backup that finished puts it in force, list first,
// and one that stopped (Escape, a stop signal, a lost control, a full disk, a fatal
// error) drops it: the old archive and its list stay as a pair, and the run's
// protocol goes to the .ERR file beside them. A backup that finished but left files
// out replaces the old one only when the operator agrees (option Y: yes). Where there
// was no old archive, or it was overwritten in place, the run's archive and list stand
// as they are, as they always did.
#pragma once

#include "pcfiles/backup_archive.h"

namespace zz {

// Before the connection: whether the archive and the list are there to be kept.
void NoteBackupTarget();
// The run created its archive.
void NoteBackupArchiveMade();
// An error reported for a file that no backup takes: it costs the backup nothing.
void NoteUnsupportedFile();

enum class BackupEnding {
  kDone,     // the run's list (and archive) stand
  kOldKept,  // the old archive and list stand; the run's protocol is in the .ERR
  kFailed,   // the switch to the new pair went wrong on the way
};
// The end of a backup run whose driver returned: writes the protocol where it belongs
// and puts the new pair in force or keeps the old one.
BackupEnding EndBackupRun(BackupArchive& archive);

// The end of a backup run that stops fatally, before its protocol is written:
// the protocol is written here, where it belongs (the fatal stop writes none after).
void EndStoppedBackup(BackupArchive& archive);

}  // namespace zz
