// A new archive written in place of an existing one: closed whole, it waits under its
// own name (the archive's name with ".PART") until the run decides. A backup that
// finished puts it in force together with its list; one that did not drops it, and
// the old archive and its list stay as they were.
#pragma once

#include <string_view>

namespace zz {

// From now on a replacement that CloseArchive closes whole waits for the run's decision
// instead of taking the archive's name at once (a backup holds it; other writers of a
// new archive put it in force when they close it).
void HoldReplacement();

// A replacement closed with its directory waits for PutReplacementInForce or
// DropReplacement.
bool ReplacementPending();

enum class ReplacementSwitch {
  kInForce,  // the new list and the new archive have their names, durably
  kOldKept,  // nothing was switched: the old archive and list stand
  kFailed,   // switched, but the names may not be durable (or the archive's rename
             // failed, leaving a list that names another archive: it is rebuilt when
             // the pair is next opened)
};
// Gives the list written and synced as `listPart` the name `listName`, then the new
// archive its name, syncing the directory after each step: after a crash at any point
// the list names the archive beside it, or the pair is the old one, or the list names
// an archive that is not there, which the next run notices (list_in_step.h).
ReplacementSwitch PutReplacementInForce(std::string_view listPart, std::string_view listName);

// Removes the waiting replacement; the old archive keeps its name.
void DropReplacement();

}  // namespace zz
