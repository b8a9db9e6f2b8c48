// A fixture for the offline drivers: drive D: is a temporary directory seen through a
// fault-injecting file system and is also the current directory, the screen records,
// keys come from a script, and the run's state starts fresh.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "base/testing/fresh_run_state.h"
#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console.h"
#include "pcfiles/archive.h"
#include "pcfiles/list_file.h"
#include "platform/dos/testing/fault_injecting_file_system.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz {

class OfflineRunTest : public ::testing::Test, private zz::testing::FreshRunState {
 protected:
  OfflineRunTest()
      : host_(Drives()), files_(host_), useFiles_(files_), useScreen_(screen_), useKeys_(keys_) {
    previousDirectory_ = host_.CurrentDirectory();
    host_.ChangeDirectory(tmp_.path());
  }
  ~OfflineRunTest() override {
    host_.ChangeDirectory(previousDirectory_);
  }

  // D: the temporary directory; E: a medium in it too small for an archive's header.
  dos::DriveTable Drives() {
    dos::DriveTable drives;
    drives.Map('D', tmp_.path());
    dos::MakeHostDirectory(tmp_.File("small"));
    drives.Map('E', tmp_.File("small"), kSmallMedium);
    return drives;
  }
  static constexpr uint64_t kSmallMedium = 20;

  // The exit code `action` ended the program with; none when it returned.
  static std::optional<int> ExitCodeOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ProgramExit& exit) {
      return exit.exitCode;
    }
    return std::nullopt;
  }

  std::string HostFile(std::string_view name) {
    return dos::ReadHostFile(tmp_.File(name)).value_or("<missing>");
  }
  void Put(std::string_view name, std::string_view bytes) {
    ASSERT_TRUE(dos::WriteHostFile(tmp_.File(name), bytes));
  }
  // The protocol pieces of the run so far, back to back, in UTF-8.
  static std::string ProtocolText() {
    std::string text;
    for (const std::string& piece : Protocol().Pieces()) text += piece;
    return Utf8FromCp437(text);
  }
  std::string ScreenText() const { return Utf8FromCp437(screen_.LineOutput()); }

  dos::ScopedTempDirectory tmp_{dos::ScopedTempDirectory::Place::kMemory};
  dos::HostFiles host_;
  dos::FaultInjectingFileSystem files_;
  dos::ScopedFileSystem useFiles_;
  terminal::RecordingScreen screen_;
  terminal::ScopedScreen useScreen_;
  terminal::ScriptedKeys keys_;
  terminal::ScopedKeySource useKeys_;
  std::string previousDirectory_;
};

}  // namespace zz
