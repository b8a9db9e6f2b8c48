// A fixture for archive tests: drives A: (a floppy) and D: in a temporary directory,
// a fault-injecting file system over them, a recording screen, and a key source that
// can change the medium when the operator is asked for one, read by an operator who
// records the media asked for.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "base/testing/fresh_run_state.h"
#include "common/program_state.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/testing/keyed_operator.h"
#include "pcfiles/testing/test_archive.h"
#include "platform/dos/testing/fault_injecting_file_system.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/screen.h"

namespace zz {

// Answers prompts with its keys in order; a key may first run an action, as an
// operator who changes the floppy before pressing W. A stop signal (SIGTERM, say) may
// come from another thread; the next poll sees it as Escape.
class OperatorKeys : public terminal::KeySource {
 public:
  void Press(char key, std::function<void()> before = {}) {
    keys_.emplace_back(static_cast<terminal::KeyCode>(key), std::move(before));
  }
  // Takes back the keys not pressed yet.
  void Forget() { keys_.clear(); }
  void SignalStop() {
    stopSignalled_ = true;
    escapePending_ = true;
  }
  bool StopSignalled() const override { return stopSignalled_; }
  std::optional<terminal::KeyCode> Poll() override {
    if (escapePending_.exchange(false)) return terminal::kEscapeKey;
    return std::nullopt;
  }
  std::optional<terminal::KeyCode> Wait() override {
    if (keys_.empty()) return std::nullopt;
    auto [key, before] = std::move(keys_.front());
    keys_.pop_front();
    if (before) before();
    ++pressed_;
    return key;
  }
  int Pressed() const { return pressed_; }
  size_t Remaining() const { return keys_.size(); }

 private:
  std::deque<std::pair<terminal::KeyCode, std::function<void()>>> keys_;
  int pressed_ = 0;
  std::atomic<bool> stopSignalled_ = false;
  std::atomic<bool> escapePending_ = false;
};

class ArchiveTest : public ::testing::Test,
                    private zz::testing::FreshRunState,
                    protected testing::TestArchive {
 protected:
  ArchiveTest()
      : TestArchive(archiveOperator_), host_(MakeDrives()), files_(host_), useFiles_(files_) {}
  ~ArchiveTest() override { DropArchive(); }

  dos::DriveTable MakeDrives() {
    dos::MakeHostDirectory(tmp_.File("floppy"));
    dos::MakeHostDirectory(tmp_.File("disk"));
    dos::DriveTable drives;
    drives.Map('A', tmp_.File("floppy"));
    drives.Map('D', tmp_.File("disk"));
    return drives;
  }

  std::string HostFile(std::string_view dosPath) { return host_.HostPath(dosPath); }
  std::string Bytes(std::string_view dosPath) {
    return dos::ReadHostFile(HostFile(dosPath)).value_or("<missing>");
  }
  void Put(std::string_view dosPath, std::string_view bytes) {
    ASSERT_TRUE(dos::WriteHostFile(HostFile(dosPath), bytes));
  }
  // Takes the floppy out: its archive moves to `shelf` in the temporary directory.
  void Shelve(const std::string& shelf) {
    ASSERT_TRUE(dos::WriteHostFile(tmp_.File(shelf), Bytes("A:\\B.BCK")));
    ASSERT_TRUE(host_.Remove("A:\\B.BCK"));
  }
  std::string Shelf(const std::string& shelf) {
    return dos::ReadHostFile(tmp_.File(shelf)).value_or("<missing>");
  }

  static std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
  }
  static std::string Record(uint32_t offset, uint32_t size, uint16_t continued,
                            std::string_view name) {
    std::string s = U32(offset) + U32(size);
    s += static_cast<char>(continued & 0xFF);
    s += static_cast<char>(continued >> 8);
    s += name;
    s += '\0';
    return s;
  }
  // An archive file: header, data, then records; `offset` overrides DirectoryOffset.
  static std::string ArchiveBytes(std::string_view data, std::string_view records,
                                  bool packed = false, std::string offset = {}) {
    std::string s(packed ? archive::kPackedMagic : archive::kPlainMagic);
    s += offset.empty() ? U32(static_cast<uint32_t>(33 + data.size())) : offset;
    s += data;
    s += records;
    return s;
  }

  dos::ScopedTempDirectory tmp_;
  dos::HostFileSystem host_;
  dos::FaultInjectingFileSystem files_;
  dos::ScopedFileSystem useFiles_;
  terminal::RecordingScreen screen_;
  terminal::ScopedScreen useScreen_{screen_};
  OperatorKeys keys_;
  terminal::ScopedKeySource useKeys_{keys_};
  testing::KeyedOperator archiveOperator_;
};

}  // namespace zz
