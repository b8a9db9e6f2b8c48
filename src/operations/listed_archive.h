// How the runs that read a backup (restore, extract, verify) start: the list kept in step
// with its archive and loaded, the archive opened for reading. Where either cannot be
// had, the run ends with the message that says why.
#pragma once

#include "pcfiles/backup_archive.h"

namespace zz {

void LoadListOrExit();

enum class DirectoryCheck {
  kNone,
  kRequired,  // an archive without a readable directory is refused as damaged
};

void OpenArchiveForReadingOrExit(BackupArchive& archive, DirectoryCheck check);

}  // namespace zz
