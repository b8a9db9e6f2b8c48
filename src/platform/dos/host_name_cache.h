// What a run has learnt about host directories, so that resolving a DOS path needs no
// system call for what is known already: the host's current directory, the directories
// met on the way to earlier names, and the names of a directory read once, when a name
// was not found as spelled and had to be matched whatever its case.
//
// The program's own changes keep it true: a changed directory, a created or removed
// file. Code that changes the host behind the program's back (test helpers) calls
// `Forget`. Changes by other processes during a run are not seen, as DOS did not see
// them either.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zz::dos {

class HostNameCache {
 public:
  const std::string& CurrentDirectory();
  void CurrentDirectoryChanged() { currentDirectory_.reset(); }

  bool IsKnownDirectory(const std::string& path) const { return directories_.contains(path); }
  void NoteDirectory(const std::string& path) { directories_.insert(path); }

  // The name in `dir` equal to `name` ignoring ASCII case, the first in byte order,
  // from the directory's names as read the first time it was asked about.
  std::optional<std::string> MatchIgnoringCase(const std::string& dir, std::string_view name);

  // A name was created or removed in `dir`.
  void EntryChanged(const std::string& dir) { listings_.erase(dir); }
  void Forget();

 private:
  // Upper-cased name -> the first host name in byte order that folds to it.
  using Listing = std::unordered_map<std::string, std::string>;

  std::optional<std::string> currentDirectory_;
  std::unordered_set<std::string> directories_;
  std::unordered_map<std::string, std::optional<Listing>> listings_;  // none: unreadable
};

}  // namespace zz::dos
