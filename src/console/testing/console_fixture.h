// A fixture for console tests: a fresh program state and protocol, a recording screen
// and a scripted key source in force.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/testing/fresh_run_state.h"
#include "charset/cp437.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/status_display.h"
#include "platform/terminal/testing/recording_screen.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz {

class ConsoleTest : public ::testing::Test, private zz::testing::FreshRunState {
 protected:
  ConsoleTest() {
    Program().backupFileName = "B00.BCK";
    Program().listFileName = "B00.LST";
  }

  void UseWindow(ScreenMode screenMode) {
    Program().screenMode = screenMode;
    OpenConsole();
  }
  // The window's text at `column`, `row`, as many characters as `utf8` has.
  std::string At(int column, int row, const std::string& utf8) const {
    return Utf8FromCp437(screen_.Grid().Text(column, row, Cp437(utf8).size()));
  }
  uint8_t AttributeAt(int column, int row) const {
    return screen_.Grid().AttributeAt(column, row);
  }
  std::string Row(int row) const { return Utf8FromCp437(screen_.Grid().RowText(row)); }
  std::string Lines() const { return Utf8FromCp437(screen_.LineOutput()); }

  terminal::RecordingScreen screen_;
  terminal::ScopedScreen useScreen_{screen_};
  terminal::ScriptedKeys keys_;
  terminal::ScopedKeySource useKeys_{keys_};
};

}  // namespace zz
