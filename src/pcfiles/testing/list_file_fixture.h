// A fixture for the list-file tests: drive D: is a temporary directory seen through a
// fault-injecting file system, the screen records, keys come from a script, and the
// run's state starts fresh; the operator answers with those keys.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/testing/fresh_run_state.h"
#include "common/testing/exit_code_of.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "pcfiles/list_file.h"
#include "pcfiles/protocol_file.h"
#include "pcfiles/testing/keyed_operator.h"
#include "platform/dos/testing/fault_injecting_file_system.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz {

class ListFileTest : public ::testing::Test, private zz::testing::FreshRunState {
 protected:
  ListFileTest()
      : host_(Drives()), files_(host_), useFiles_(files_), useScreen_(screen_), useKeys_(keys_) {}

  dos::DriveTable Drives() {
    dos::DriveTable drives;
    drives.Map('D', tmp_.path());
    return drives;
  }

  static void AppendPieces(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) AppendProtocolLine(piece);
  }
  // The exit code writing the protocol ended with, asking `archiveOperator`; none when it
  // returned.
  static std::optional<int> WriteProtocol(ArchiveOperator& archiveOperator, RunMode runMode,
                                          std::string_view baseName) {
    return ExitCodeOf([&] { WriteProtocolFile(baseName, runMode, archiveOperator); });
  }

  std::string HostFile(std::string_view name) {
    return dos::ReadHostFile(tmp_.File(name)).value_or("<missing>");
  }

  dos::ScopedTempDirectory tmp_;
  dos::HostFileSystem host_;
  dos::FaultInjectingFileSystem files_;
  dos::ScopedFileSystem useFiles_;
  terminal::RecordingScreen screen_;
  terminal::ScopedScreen useScreen_;
  terminal::ScriptedKeys keys_;
  terminal::ScopedKeySource useKeys_;
  testing::KeyedOperator archiveOperator_;
};

}  // namespace zz
