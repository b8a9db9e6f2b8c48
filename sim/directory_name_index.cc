/*
 * Answers case-blind name lookups from a map kept for each directory, so that only a first or
 * stale lookup reads the disk. Find asks Current, which takes the kept names if Valid finds their
 * stamp unchanged and otherwise reads the directory. A Change must enclose the write it stands
 * for: its constructor drops stale names, Added and Removed edit the rest, and its destructor
 * stamps them anew.
 */
#include "sim/directory_name_index.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "sim/control_path.h"

namespace zz::sim {

namespace fs = std::filesystem;

namespace {

std::optional<fs::file_time_type> StampOf(const fs::path& directory) {
  std::error_code error;
  const fs::file_time_type stamp = fs::last_write_time(directory, error);
  if (error) return std::nullopt;
  return stamp;
}

}  // namespace

// A directory whose time cannot be read compares unequal to any stamp, so its names are dropped
// too.
DirectoryNameIndex::Names* DirectoryNameIndex::Valid(const fs::path& directory) {
  const auto it = directories_.find(directory.native());
  if (it == directories_.end()) return nullptr;
  if (StampOf(directory) == it->second.stamp) return &it->second;
  directories_.erase(it);
  return nullptr;
}

const DirectoryNameIndex::Names* DirectoryNameIndex::Current(const fs::path& directory) {
  if (const Names* names = Valid(directory)) return names;
  // The stamp is taken before the read: a change during it moves the time again.
  const std::optional<fs::file_time_type> stamp = StampOf(directory);
  if (!stamp) return nullptr;
  Names names{*stamp, {}};
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!ControlCanSpell(name)) continue;
    // The key is made before push_back moves the name away.
    names.byUpperCase[UpperCase(name)].push_back(std::move(name));
  }
  // A partly read directory is not kept; the next lookup tries again.
  if (error) return nullptr;
  // Find's binary search and Added's lower_bound both need this order.
  for (auto& [upper, spellings] : names.byUpperCase) std::sort(spellings.begin(), spellings.end());
  return &(directories_[directory.native()] = std::move(names));
}

std::string DirectoryNameIndex::Find(const fs::path& directory, const std::string& name) {
  const Names* names = Current(directory);
  if (!names) return {};
  const auto it = names->byUpperCase.find(UpperCase(name));
  if (it == names->byUpperCase.end()) return {};
  const std::vector<std::string>& spellings = it->second;
  if (std::binary_search(spellings.begin(), spellings.end(), name)) return name;
  // With "PROG.H" and "Prog.H" kept, "pROG.h" gives "PROG.H", as "R" sorts before "r".
  return spellings.front();
}

DirectoryNameIndex::Change::Change(DirectoryNameIndex& index, fs::path directory)
    : index_(index), directory_(std::move(directory)) {
  index_.Valid(directory_);  // a change from outside before this one drops the names
}

DirectoryNameIndex::Change::~Change() {
  const auto it = index_.directories_.find(directory_.native());
  if (it == index_.directories_.end()) return;
  if (const std::optional<fs::file_time_type> stamp = StampOf(directory_)) {
    it->second.stamp = *stamp;
  } else {
    index_.directories_.erase(it);
  }
}

void DirectoryNameIndex::Change::Added(const std::string& name) {
  const auto it = index_.directories_.find(directory_.native());
  // Without kept names there is nothing to update: the next lookup reads the directory anyway.
  if (it == index_.directories_.end() || !ControlCanSpell(name)) return;
  std::vector<std::string>& spellings = it->second.byUpperCase[UpperCase(name)];
  const auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
  // A file put over an existing one is already listed and must not appear twice.
  if (at == spellings.end() || *at != name) spellings.insert(at, name);
}

void DirectoryNameIndex::Change::Removed(const std::string& name) {
  const auto it = index_.directories_.find(directory_.native());
  if (it == index_.directories_.end()) return;
  const auto entry = it->second.byUpperCase.find(UpperCase(name));
  if (entry == it->second.byUpperCase.end()) return;
  std::erase(entry->second, name);
  // Find calls front() on the list it finds, so an empty one must not stay.
  if (entry->second.empty()) it->second.byUpperCase.erase(entry);
}

}  // namespace zz::sim
