// How a user goes on after a power loss, and whether what they meet is sound.
//
// A disk state is laid out below a host directory (the archive D:\B with its list in D,
// the working directory W), and the program runs on it as a user would run it next:
// each name is extracted (the first run that opens the archive also plays back what a
// stopped run left), the list is compared with the archive, and the list is rebuilt
// with G. The same is done on the disk before and after the recorded run; a state is
// sound when everything found there is as before the run or as after it, and as after
// it once the run had reported success. A watched file that the run makes anew may be
// found cut short until the run reported success, as after a kill.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/crash/program_in_process.h"

namespace zz::testing {

struct Observation {
  std::map<std::string, std::string> watched;  // watched files as found; absent ones left out
  std::optional<std::set<std::string>> archiveNames;  // none: no readable archive
  std::set<std::string> listNames;
  std::map<std::string, std::optional<std::string>> extracted;  // none: the extract failed
  bool rebuilt = false;
  std::set<std::string> rebuiltNames;
};

class UserContinuation {
 public:
  // `watched`: files below the root (such as "W/A.H") that the run may change.
  UserContinuation(std::string hostRoot, std::vector<std::string> watched);

  // Lays `files` (paths below the root) out and goes on on them, extracting `names`.
  Observation Observe(const std::map<std::string, std::string>& files,
                      const std::set<std::string>& names);

  // Empty when `seen` is one a user may meet; otherwise what is wrong. `listOnly`: names
  // the list keeps although the archive no longer holds them (a tilted file).
  std::string Judge(const Observation& seen, const Observation& before, const Observation& after,
                    bool reported, const std::set<std::string>& listOnly) const;

 private:
  void LayOut(const std::map<std::string, std::string>& files);

  std::string root_;
  std::vector<std::string> watched_;
  ProgramInProcess program_;
};

// Every regular file below `hostRoot`, by its path below it.
std::map<std::string, std::string> FilesBelow(const std::string& hostRoot);

}  // namespace zz::testing
