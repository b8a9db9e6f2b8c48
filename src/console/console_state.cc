/*
 * Decides between status window and line mode, and writes into the window at given positions.
 * InWindow combines the chosen screen mode with the window's per-run state.
 */
#include "console/console_state.h"

#include "base/run_state.h"
#include "common/program_state.h"
#include "console/console_texts.h"

namespace zz {

namespace console {

ConsoleState& State() { return OnePerRun<ConsoleState>(); }

bool InWindow() {
  if (!Program().WindowMode()) return false;
  ConsoleState& state = State();
  if (state.window == WindowState::kLines) return false;
  // kNotOpened and kClosed also answer true, without a look at the terminal.
  if (state.window != WindowState::kOpen) return true;
  Screen().Refresh();
  if (Screen().WindowOpen()) return true;
  // Set before the notice, so later calls return early and it appears once.
  state.window = WindowState::kLines;
  Screen().Write(WindowTooSmallNotice());
  return false;
}

std::string WindowTooSmallNotice() {
  return Format(console_texts::Get().windowTooSmall.c_str(), kWindowColumns, WindowRows()) + "\n";
}

int WindowRows() { return Program().screenMode == ScreenMode::kWindow15Rows ? 15 : 20; }

int PromptRow() { return WindowRows(); }

terminal::Screen& Screen() { return terminal::TheScreen(); }

void WriteAt(int column, int row, std::string_view cp437) {
  Screen().MoveTo(column, row);
  Screen().Write(cp437);
}

void WriteField(int row, std::string_view cp437) {
  // 34 characters from column 18 end at column 51, the window's last. The format pads but does not
  // cut, so longer text runs past it.
  WriteAt(kValueColumn, row, Format(console_texts::kFieldFormat, std::string(cp437).c_str()));
}

}  // namespace console

void ResetConsole() {
  console::Screen().Close();
  console::State() = console::ConsoleState{};
}

}  // namespace zz
