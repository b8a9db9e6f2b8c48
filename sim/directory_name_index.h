// Case-blind lookup of names in host directories without reading a directory for every
// name: a restore creates thousands of files in one directory, and the control must ask
// for each new name whether another spelling of it is there.
//
// Per directory the index holds the names the control can see, by their upper case. It
// is read when first asked for and stays valid while the directory's modification time
// is the one it was stamped with. A change from outside (a test script writing into the
// served tree) moves that time, and the next lookup reads the directory again. qmxsim's
// own changes go through Change: it checks the stamp before the change, updates the names,
// and takes the directory's new time afterwards, so that its own writes cost no re-read.
//
// This relies on the directory's time moving with every change made from outside. File
// systems with fine-grained time stamps give every change after a look at the time a new
// one; with coarse ones, a change made from outside within the same clock tick as
// qmxsim's own last change of that directory goes unseen until the next change.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace zz::sim {

class DirectoryNameIndex {
 public:
  // The host spelling of `name` in `directory`, compared case-blind: `name` itself when
  // it is there, else the first matching spelling in byte order; empty when none.
  std::string Find(const std::filesystem::path& directory, const std::string& name);

  // One change qmxsim makes itself to a directory, from construction to destruction.
  class Change {
   public:
    Change(DirectoryNameIndex& index, std::filesystem::path directory);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    void Added(const std::string& name);
    void Removed(const std::string& name);

   private:
    DirectoryNameIndex& index_;
    std::filesystem::path directory_;
  };

 private:
  struct Names {
    std::filesystem::file_time_type stamp;
    // Upper case -> the visible spellings, in byte order (rarely more than one).
    std::unordered_map<std::string, std::vector<std::string>> byUpperCase;
  };

  // The valid names of `directory`, read again when stale; null when it cannot be read.
  const Names* Current(const std::filesystem::path& directory);
  // The names, when they are still valid; null otherwise (and then forgotten).
  Names* Valid(const std::filesystem::path& directory);

  std::unordered_map<std::string, Names> directories_;
};

}  // namespace zz::sim
