// The console's own per-run state and the helpers its operations share.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal/screen.h"

namespace zz::console {

// The status window's width (columns 1 to 51) and the width of its value fields.
inline constexpr int kWindowColumns = 51;
inline constexpr size_t kFieldWidth = 34;
inline constexpr int kValueColumn = 18;

struct ConsoleState {
  uint16_t dotCount = 0;  // line-mode progress dots
  // Started from ...DISK1\: the medium whose directory was changed to last (0: none).
  unsigned mediumDirectory = 0;
};

ConsoleState& State();

// Window mode is chosen by the screen mode (option W).
bool InWindow();
int WindowRows();
// The row of the prompts and the final message: the window's last.
int PromptRow();

terminal::Screen& Screen();
// Writes `cp437` at `column`, `row` of the window, keeping the screen's colours.
void WriteAt(int column, int row, std::string_view cp437);
// Writes a value field at 18, `row`, padded to the field width, so that no rest of a
// longer earlier value stays behind.
void WriteField(int row, std::string_view cp437);

}  // namespace zz::console

namespace zz {

// Drops the console's per-run state (dot counter, open window) for tests.
void ResetConsole();

}  // namespace zz
