// The whole program, run in this process from its own entry, on drive D: (the archive's
// directory) and the working directory W, both below one host directory, with a
// recording screen and no keys. A run ends as the process would: the one-per-run states
// go as the program's statics go at its exit, closing (and so syncing) what is still
// open after the final message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/host_file_system.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz::testing {

class ProgramInProcess {
 public:
  explicit ProgramInProcess(const std::string& hostRoot);

  // Runs `zizezaz args...` on the file system `files` (the host's by default); gives the
  // exit code.
  int Run(const std::vector<std::string>& args);
  int Run(const std::vector<std::string>& args, dos::FileSystem& files);

  // The keys the next runs read, one per byte, as a piped stdin gives them.
  void Type(std::string_view keys) { keys_ = terminal::ScriptedKeys(keys); }

  dos::HostFileSystem& Host() { return host_; }
  // The screen's output since the last run began.
  std::string ScreenOfLastRun() const { return screen_.LineOutput().substr(runStart_); }
  bool LastRunSucceeded() const;

  static std::string DirectoryOf(const std::string& hostRoot) { return hostRoot + "/D"; }
  static std::string WorkingDirectoryOf(const std::string& hostRoot) { return hostRoot + "/W"; }

 private:
  std::string root_;
  dos::HostFileSystem host_;
  terminal::RecordingScreen screen_;
  terminal::ScriptedKeys keys_;
  size_t runStart_ = 0;
};

}  // namespace zz::testing
