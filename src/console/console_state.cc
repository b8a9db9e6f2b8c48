/*
 * Gives the console operations their shared state, the window's geometry and positioned writing.
 */
#include "console/console_state.h"

#include "base/run_state.h"
#include "common/program_state.h"
#include "console/console_texts.h"

namespace zz {

namespace console {

ConsoleState& State() { return OnePerRun<ConsoleState>(); }

bool InWindow() { return Program().WindowMode(); }

// Any mode but 1 gives 20, line mode included, so callers check InWindow() first if that matters.
int WindowRows() { return Program().screenMode == 1 ? 15 : 20; }

int PromptRow() { return WindowRows(); }

terminal::Screen& Screen() { return terminal::TheScreen(); }

void WriteAt(int column, int row, std::string_view cp437) {
  Screen().MoveTo(column, row);
  Screen().Write(cp437);
}

void WriteField(int row, std::string_view cp437) {
  // The copy supplies the NUL that %s needs and a string_view may lack. The format pads to 34
  // characters but does not cut longer text.
  WriteAt(kValueColumn, row, Format(console_texts::kFieldFormat, std::string(cp437).c_str()));
}

}  // namespace console

void ResetConsole() {
  console::Screen().Close();
  console::State() = console::ConsoleState{};
}

}  // namespace zz
