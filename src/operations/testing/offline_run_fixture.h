// A fixture for the offline drivers: drive D: is a temporary directory seen through a
// fault-injecting file system and is also the current directory, the screen records,
// keys come from a script, and the run's state starts fresh. The archive of the runs
// is D:\B.BCK with its list D:\B.LST; each Run* helper runs one offline mode on it as
// the program would and gives the exit code (none when the run returned).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/testing/fresh_run_state.h"
#include "common/testing/exit_code_of.h"
#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "operations/add_files.h"
#include "operations/extract.h"
#include "operations/reconstruct.h"
#include "operations/tilt.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/list_file.h"
#include "pcfiles/testing/test_archive.h"
#include "platform/dos/testing/fault_injecting_file_system.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz {

class OfflineRunTest : public ::testing::Test,
                       private zz::testing::FreshRunState,
                       protected testing::TestArchive {
 protected:
  OfflineRunTest()
      : TestArchive(TheConsoleOperator()),
        host_(Drives()), files_(host_), useFiles_(files_), useScreen_(screen_), useKeys_(keys_) {
    previousDirectory_ = host_.CurrentDirectory();
    host_.ChangeDirectory(tmp_.path());
    Program().backupFileName = "D:\\B.BCK";
    Program().listFileName = "D:\\B.LST";
    SetExitHandlers({.beforeFatalExit = [this](ResultCode code, std::string_view, std::string_view) {
      fatalCode_ = code;
    }});
  }
  ~OfflineRunTest() override {
    DropArchive();
    SetExitHandlers({});
    host_.ChangeDirectory(previousDirectory_);
  }

  // D: the temporary directory; E: a medium in it too small for an archive's header;
  // F: one of 64 kB, to be filled.
  dos::DriveTable Drives() {
    dos::DriveTable drives;
    drives.Map('D', tmp_.path());
    dos::MakeHostDirectory(tmp_.File("small"));
    drives.Map('E', tmp_.File("small"), kSmallMedium);
    dos::MakeHostDirectory(tmp_.File("tight"));
    drives.Map('F', tmp_.File("tight"), kTightMedium);
    return drives;
  }
  static constexpr uint64_t kSmallMedium = 20;
  static constexpr uint64_t kTightMedium = 64 * 1024;

  // Adds the files of the add list `addList` (a DOS path).
  std::optional<int> RunAdd(std::string_view addList) {
    Program().runMode = RunMode::kAdd;
    Program().fileArgument = std::string(addList);
    Program().errorCount = 0;
    std::optional<int> code = RunOffline([](BackupArchive& archive) { RunAddFiles(archive); });
    CloseListDirect();
    return code;
  }
  // Adds the files that `addList` names (lines of "PC file, target"); fails the test
  // when the add does not go through.
  void AddFiles(std::string_view addList) {
    Put("FILES.ADD", addList);
    ASSERT_EQ(RunAdd("D:\\FILES.ADD"), std::nullopt) << LastFatalText();
  }
  std::optional<int> RunExtract(std::string_view name) {
    Program().runMode = RunMode::kExtract;
    Program().fileArgument = std::string(name);
    return RunOffline([](BackupArchive& archive) { ExtractFile(archive); });
  }
  std::optional<int> RunTilt(std::string_view name) {
    Program().runMode = RunMode::kTilt;
    Program().fileArgument = std::string(name);
    std::optional<int> code = RunOffline([](BackupArchive& archive) { TiltFile(archive); });
    CloseListDirect();
    return code;
  }
  // Writes D:\B.BCK of `parts` as they are, as a backup stores what the control sends,
  // plain or with the packed magic; gives its bytes.
  struct StoredPart {
    std::string name;
    std::string data;
    uint16_t continued = 0;
  };
  std::string WriteArchive(const std::vector<StoredPart>& parts, bool packed = false) {
    BackupArchive archive(TheConsoleOperator());
    EXPECT_EQ(archive.Open("D:\\B.BCK", packed ? ArchiveMode::kCreatePacked : ArchiveMode::kCreatePlain),
              OpenArchiveResult::kOk);
    for (const StoredPart& part : parts) {
      ArchiveFile file = archive.BeginFile(part.name);
      EXPECT_TRUE(file.Append(part.data.data(), part.data.size()));
      EXPECT_EQ(file.Finish(static_cast<EntryEnd>(part.continued)), EntryAdd::kAdded);
    }
    EXPECT_EQ(archive.WriteDirectory(), DirectoryWrite::kWritten);
    EXPECT_TRUE(archive.Close());
    return HostFile("B.BCK");
  }
  // The live names a reconstruct lists; fails the test when the reconstruct does not work.
  std::set<std::string> Reconstructed() {
    Program().runMode = RunMode::kReconstruct;
    std::set<std::string> names;
    EXPECT_EQ(RunOffline([](BackupArchive& archive) { ReconstructList(archive); }), std::nullopt)
        << LastFatalText();
    for (const std::string& piece : Protocol().Pieces()) {
      const size_t tabs = piece.find("\t\t");
      if (tabs != std::string::npos) names.insert(piece.substr(1, tabs - 1));
    }
    return names;
  }
  // The result code of the last fatal stop (0: its text is LastFatalText()).
  std::optional<ResultCode> fatalCode_;

  // LF becomes CR LF, as a file written in text mode has it.
  static std::string Crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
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

  // One run with a fresh protocol, archive and read list; the archive is closed
  // afterwards.
  std::optional<int> RunOffline(const std::function<void(BackupArchive&)>& run) {
    Protocol().Clear();
    DiscardReadList();
    fatalCode_.reset();
    BackupArchive archive(TheConsoleOperator());
    return ExitCodeOf([&] { run(archive); });
  }
  std::optional<int> RunOffline(const std::function<void()>& run) {
    return RunOffline([&](BackupArchive&) { run(); });
  }

  dos::ScopedTempDirectory tmp_{dos::ScopedTempDirectory::Place::kMemory};
  dos::HostFileSystem host_;
  dos::FaultInjectingFileSystem files_;
  dos::ScopedFileSystem useFiles_;
  terminal::RecordingScreen screen_;
  terminal::ScopedScreen useScreen_;
  terminal::ScriptedKeys keys_;
  terminal::ScopedKeySource useKeys_;
  std::string previousDirectory_;
};

}  // namespace zz
