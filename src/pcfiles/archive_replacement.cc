#include "pcfiles/archive_replacement.h"

#include <string>

#include "pcfiles/archive_state.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// The replacement is settled either way: it no longer holds the archive.
void Settle(BackupArchive& a) {
  a.pendingReplacement.clear();
  a.replacementLock.reset();
  a.lock.reset();
}

}  // namespace

void HoldReplacement() { Archive().holdsReplacement = true; }

bool ReplacementPending() { return !Archive().pendingReplacement.empty(); }

ReplacementSwitch PutReplacementInForce(std::string_view listPart, std::string_view listName) {
  BackupArchive& a = Archive();
  if (a.pendingReplacement.empty()) return ReplacementSwitch::kFailed;
  const std::string replacement = a.pendingReplacement;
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
  const bool renamed = dos::Files().Rename(replacement, a.name);
  durable = renamed && dos::Files().SyncDirectoryOf(a.name) && durable;
  if (!renamed) dos::Files().Remove(replacement);
  Settle(a);
  return durable ? ReplacementSwitch::kInForce : ReplacementSwitch::kFailed;
}

void DropReplacement() {
  BackupArchive& a = Archive();
  if (a.pendingReplacement.empty()) return;
  dos::Files().Remove(a.pendingReplacement);
  dos::Files().SyncDirectoryOf(a.name);
  Settle(a);
}

}  // namespace zz
