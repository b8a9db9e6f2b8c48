// The console's own per-run state and the helpers its operations share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/screen.h"

namespace zz::console {

// The status window's width (columns 1 to 51) and the width of its value fields.
inline constexpr int kWindowColumns = 51;
inline constexpr size_t kFieldWidth = 34;
inline constexpr int kValueColumn = 18;

// How the status window stands. Option W asks for it, but a pipe, a file, a "dumb"
// terminal or one too small for it gets line mode instead.
enum class WindowState {
  kNotOpened,
  kOpen,
  kLines,   // refused, or lost to a terminal made too small: line mode from then on
  kClosed,  // the final message stands in it
};

struct ConsoleState {
  uint16_t dotCount = 0;  // line-mode progress dots
  // Started from ...DISK1\: the medium whose directory was changed to last (0: none).
  unsigned mediumDirectory = 0;
  WindowState window = WindowState::kNotOpened;
  bool restoreWarningShown = false;  // rows 10 to 12 hold the restore's warning
};

ConsoleState& State();

// Whether the console writes into the status window: option W, and a window that could
// be shown. The first call after the window was lost says so once.
bool InWindow();
int WindowRows();
// The line that says the terminal cannot hold the window.
std::string WindowTooSmallNotice();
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
