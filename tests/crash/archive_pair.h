// What a user finds in an archive and its list, read here without the program's own
// readers so that a fault they share cannot hide: the live names of a .BCK's directory
// and the file names under the [BACKUPLIST] sections of a .LST.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace zz::testing {

// The names of the live entries; none when the bytes are no archive or its directory
// is damaged. An archive whose run never wrote its directory holds no names.
std::optional<std::set<std::string>> LiveArchiveNames(const std::string& archive);

// The first token of every line in a [BACKUPLIST] section, comments left out.
std::set<std::string> ListedNames(const std::string& list);

}  // namespace zz::testing
