/*
 * Goes on from one disk state as a user would and tells what is wrong with what he finds. Observe
 * lays the state out as real files, extracts the names with the program, reads the archive and its
 * list, and lets G rebuild the list. Judge compares this with the observations from before and
 * after the complete run, and an empty string means no fault. The D and W directories below the
 * root are wiped for every observation.
 */
#include "tests/crash/user_continuation.h"

#include <filesystem>

#include "platform/dos/testing/temp_directory.h"
#include "tests/crash/archive_pair.h"

namespace zz::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kArchive = "D/B.BCK";
constexpr const char* kList = "D/B.LST";

// Long contents are shown by size only, which keeps a fault message readable.
std::string Show(const std::optional<std::string>& version) {
  if (!version) return "<missing>";
  if (version->size() > 60) return "<" + std::to_string(version->size()) + " bytes>";
  return "\"" + *version + "\"";
}

std::string Names(const std::set<std::string>& names) {
  std::string text = "{";
  for (const std::string& name : names) text += (text.size() > 1 ? ", " : "") + name;
  return text + "}";
}

// What a user gets for `name`: none when the archive does not hold it.
std::optional<std::string> VersionOf(const Observation& seen, const std::string& name) {
  // A name the archive holds without extracted bytes gives a text instead of none, so a failed
  // extraction is not mistaken for an absent file. A name Observe was not asked to extract looks
  // the same.
  if (!seen.archiveNames || !seen.archiveNames->contains(name)) return std::nullopt;
  auto extracted = seen.extracted.find(name);
  if (extracted == seen.extracted.end() || !extracted->second) {
    return "<the archive holds it, but its extraction fails>";
  }
  return extracted->second;
}

std::string Allowed(const std::optional<std::string>& seen, const std::optional<std::string>& before,
                    const std::optional<std::string>& after, bool reported) {
  // Until success is reported, the old and the new version both pass; afterwards only the new one
  // does. None equals none, so a file that was absent before may still be absent in an unreported
  // state.
  if (seen == after || (!reported && seen == before)) return {};
  return Show(seen) + " where " + (reported ? "the run reported " + Show(after)
                                            : "it was " + Show(before) + " or became " + Show(after));
}

std::optional<std::string> Find(const std::map<std::string, std::string>& files,
                                const std::string& name) {
  auto found = files.find(name);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::map<std::string, std::string> FilesBelow(const std::string& hostRoot) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(hostRoot)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), hostRoot).string()] =
        dos::ReadHostFile(entry.path().string()).value_or("");
  }
  return files;
}

UserContinuation::UserContinuation(std::string hostRoot, std::vector<std::string> watched)
    : root_(std::move(hostRoot)), watched_(std::move(watched)), program_(root_) {}

void UserContinuation::LayOut(const std::map<std::string, std::string>& files) {
  for (const char* dir : {"D", "W"}) {
    // Removed whole so that nothing of the state observed before can pass for part of this one.
    fs::remove_all(fs::path(root_) / dir);
    fs::create_directories(fs::path(root_) / dir);
  }
  for (const auto& [name, bytes] : files) dos::WriteHostFile(root_ + "/" + name, bytes);
}

Observation UserContinuation::Observe(const std::map<std::string, std::string>& files,
                                      const std::set<std::string>& names) {
  LayOut(files);
  Observation seen;
  for (const std::string& name : watched_) {
    // Taken from the map and not from the disk, because the extractions below write into W as
    // well.
    if (auto bytes = Find(files, name)) seen.watched[name] = *bytes;
  }
  for (const std::string& name : names) {
    // The program extracts under the last part of the name: QMX:\SUB\B.H becomes W/B.H. Without a
    // backslash, npos + 1 is 0 and the whole name stays.
    const std::string output = root_ + "/W/" + name.substr(name.rfind('\\') + 1);
    // A file already there, from the state or from an earlier name with the same last part, would
    // otherwise be read as this extraction's result.
    fs::remove(output);
    const int code = program_.Run({"D:\\B", "X" + name});
    seen.extracted[name] = code == 0 ? dos::ReadHostFile(output) : std::nullopt;
  }
  seen.archiveNames = LiveArchiveNames(dos::ReadHostFile(root_ + "/" + kArchive).value_or(""));
  // Has to be read before G runs, since G writes the list anew.
  seen.listNames = ListedNames(dos::ReadHostFile(root_ + "/" + kList).value_or(""));
  seen.rebuilt = program_.Run({"D:\\B", "G"}) == 0;
  seen.rebuiltNames = ListedNames(dos::ReadHostFile(root_ + "/" + kList).value_or(""));
  return seen;
}

// `before` and `after` must have readable archives, as their names are used unchecked; only `seen`
// may lack one.
std::string UserContinuation::Judge(const Observation& seen, const Observation& before,
                                    const Observation& after, bool reported,
                                    const std::set<std::string>& listOnly) const {
  std::string faults;
  for (const std::string& name : watched_) {
    const std::optional<std::string> old = Find(before.watched, name);
    // A file the run makes anew may be cut short by a loss before the run ends, as by
    // a kill; once the run reported success it must be whole.
    if (!reported && !old) continue;
    const std::string wrong = Allowed(Find(seen.watched, name), old, Find(after.watched, name),
                                      reported);
    if (!wrong.empty()) faults += name + " is " + wrong + "\n";
  }
  if (!seen.archiveNames) return faults + "the archive cannot be read\n";
  // The union catches names on any side: one lost from the archive, and one that neither the old
  // nor the new archive held.
  std::set<std::string> names = *seen.archiveNames;
  names.insert(before.archiveNames->begin(), before.archiveNames->end());
  names.insert(after.archiveNames->begin(), after.archiveNames->end());
  for (const std::string& name : names) {
    const std::string wrong = Allowed(VersionOf(seen, name), VersionOf(before, name),
                                      VersionOf(after, name), reported);
    if (!wrong.empty()) faults += "the archive's " + name + " is " + wrong + "\n";
  }
  std::set<std::string> unlisted, stale;
  // The list is checked in both directions. `listOnly` excuses a name the list still has after its
  // entry is gone, but not an entry missing from the list.
  for (const std::string& name : *seen.archiveNames) {
    if (!seen.listNames.contains(name)) unlisted.insert(name);
  }
  for (const std::string& name : seen.listNames) {
    if (!seen.archiveNames->contains(name) && !listOnly.contains(name)) stale.insert(name);
  }
  if (!unlisted.empty()) faults += "the list lacks " + Names(unlisted) + " of the archive\n";
  if (!stale.empty()) faults += "the list names " + Names(stale) + ", which the archive lacks\n";
  if (!seen.rebuilt) {
    faults += "G fails\n";
  } else if (seen.rebuiltNames != *seen.archiveNames) {
    // The rebuilt list must match exactly; `listOnly` excuses nothing here, because G works from
    // the archive as it now is.
    faults += "G lists " + Names(seen.rebuiltNames) + " for " + Names(*seen.archiveNames) + "\n";
  }
  return faults;
}

}  // namespace zz::testing
