// A new archive written in place of an existing one: put in force or dropped.
#include <string>

#include "pcfiles/backup_archive.h"
#include "platform/dos/dos_files.h"

namespace zz {

// The replacement is settled either way: it no longer holds the archive.
void BackupArchive::SettleReplacement() {
  pendingReplacement_.clear();
  replacementLock_.reset();
  lock_.reset();
}

ReplacementSwitch BackupArchive::PutReplacementInForce(std::string_view listPart, std::string_view listName) {
  if (pendingReplacement_.empty()) return ReplacementSwitch::kFailed;
  const std::string replacement = pendingReplacement_;
  // The list first: a crash after it leaves a list naming the new archive beside the
  // old one, which is noticed; the other order would leave the old list, which may
  // carry no mark, beside the new archive.
  if (!dos::Files().Rename(listPart, listName)) {
    dos::Files().Remove(listPart);
    DropReplacement();
    return ReplacementSwitch::kOldKept;
  }
  bool durable = dos::Files().SyncDirectoryOf(listName);
  // Even when the list's name may not be durable, the archive follows it: on the disk
  // as the run leaves it, list and archive agree.
  const bool renamed = dos::Files().Rename(replacement, name_);
  durable = renamed && dos::Files().SyncDirectoryOf(name_) && durable;
  if (!renamed) dos::Files().Remove(replacement);
  SettleReplacement();
  return durable ? ReplacementSwitch::kInForce : ReplacementSwitch::kFailed;
}

void BackupArchive::DropReplacement() {
  if (pendingReplacement_.empty()) return;
  dos::Files().Remove(pendingReplacement_);
  dos::Files().SyncDirectoryOf(name_);
  SettleReplacement();
}

}  // namespace zz
