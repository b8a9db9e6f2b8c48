// The order in which a restore sends the files of a list: the entries that change the
// control's configuration (system entries) go first, grouped by medium, then a reset of
// the control, then every other entry in list order.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace zz {

// A [BACKUPLIST] entry that belongs to the control's configuration: a path on "SYS:",
// or a first "." that begins ".DES", ".ELE" or ".SYS", or a first "." followed by
// exactly "MP" up to the end of the name.
bool IsSystemEntry(std::string_view entry);

// Reorders `lines` (a list file as loaded) in place. True when the list holds system
// entries or a RESET action, so that the operator must confirm.
//
// Every entry that is not moved stays inside a [BACKUPLIST] section under the medium
// the list gives it: a [BACKUPLIST] header that follows a moved system entry across a
// line that stays in place (a [MEDIUM] section, as when a system file ends a floppy)
// stays in place too.
bool BuildRestoreOrder(std::deque<std::string>& lines);

// The same for the run's ReadList.
bool BuildRestoreOrder();

}  // namespace zz
