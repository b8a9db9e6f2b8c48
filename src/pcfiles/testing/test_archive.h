// The archive of a test, made afresh whenever the test wants a new one (to write an
// archive and then read it back, say), with the file being written into it.
#pragma once

#include <optional>

#include "pcfiles/archive_operator.h"
#include "pcfiles/backup_archive.h"

namespace zz::testing {

class TestArchive {
 public:
  explicit TestArchive(ArchiveOperator& archiveOperator) : operator_(&archiveOperator) {}

  // A new archive in place of the one the test had, which is closed first.
  BackupArchive& FreshArchive() {
    DropArchive();
    return archive_.emplace(*operator_);
  }
  BackupArchive& archive() { return archive_ ? *archive_ : FreshArchive(); }
  // Closes the archive while the files it is on are still there (a fixture's
  // destructor calls it before its file system goes).
  void DropArchive() {
    file_.reset();
    archive_.reset();
  }

 protected:
  std::optional<ArchiveFile> file_;  // the file being written into the archive

 private:
  ArchiveOperator* operator_;
  std::optional<BackupArchive> archive_;
};

}  // namespace zz::testing
