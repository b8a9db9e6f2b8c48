// Tests of the control services: the link on both lines (scripted port, whole PC over
// the in-process wire) with a control scripted telegram by telegram, a fresh program
// state, and the archive on temporary drives (A: a floppy, D: a disk) behind a
// fault-injecting file system, asking its questions at the console.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "link/testing/link_line_fixture.h"
#include "pcfiles/testing/test_archive.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/testing/fault_injecting_file_system.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/screen.h"

namespace zz::testing {

// A telegram: its code, then data given as text (which may hold NULs).
inline Bytes Telegram(std::string_view code, std::string_view data = {}) {
  Bytes out(code.begin(), code.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}
// A request with one text parameter: code, text, NUL.
inline Bytes TextTelegram(std::string_view code, std::string_view text) {
  Bytes out = Telegram(code, text);
  out.push_back(0);
  return out;
}

class ServicesTest : public LinkLineTest, protected TestArchive {
 protected:
  ServicesTest() : TestArchive(TheConsoleOperator()), host_(MakeDrives()), files_(host_) {}
  ~ServicesTest() override { DropArchive(); }
  void SetUp() override { OpenLink(); }

 public:
  // The control takes `request` and answers with `answer`.
  ServicesTest& Exchange(const Bytes& request, const Bytes& answer) {
    peer.AcceptBlock(request).SendBlock(answer);
    return *this;
  }
  // The control takes `telegram` without answering.
  ServicesTest& Accept(const Bytes& telegram) {
    peer.AcceptBlock(telegram);
    return *this;
  }

 protected:
  dos::DriveTable MakeDrives() {
    dos::MakeHostDirectory(tmp_.File("disk"));
    dos::MakeHostDirectory(tmp_.File("floppy"));
    dos::DriveTable drives;
    drives.Map('D', tmp_.File("disk"));
    drives.Map('A', tmp_.File("floppy"));
    return drives;
  }
  // Writes D:\B.BCK of `files` (name, data) and closes it; the last entry is marked as
  // going on on the next medium when asked.
  void WriteArchive(const std::vector<std::pair<std::string, std::string>>& files,
                    bool lastContinues = false, ArchiveMode mode = ArchiveMode::kCreatePlain) {
    FreshArchive();
    ASSERT_EQ(archive().Open("D:\\B.BCK", mode), OpenArchiveResult::kOk);
    for (size_t i = 0; i < files.size(); ++i) {
      file_ = archive().BeginFile(files[i].first);
      ASSERT_TRUE(file_->Append(files[i].second.data(), files[i].second.size()));
      const bool continues = lastContinues && i + 1 == files.size();
      ASSERT_EQ(file_->Finish(continues ? EntryEnd::kContinuesOnNextMedium : EntryEnd::kEndsHere),
                EntryAdd::kAdded);
    }
    ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
    ASSERT_TRUE(archive().Close());
    DropArchive();
  }
  std::string HostBytes(std::string_view dosPath) {
    return dos::ReadHostFile(host_.HostPath(dosPath)).value_or("<missing>");
  }

  dos::ScopedTempDirectory tmp_;
  dos::HostFileSystem host_;
  dos::FaultInjectingFileSystem files_;
  dos::ScopedFileSystem useFiles_{files_};
  terminal::RecordingScreen screen_;
  terminal::ScopedScreen useScreen_{screen_};
};

}  // namespace zz::testing
