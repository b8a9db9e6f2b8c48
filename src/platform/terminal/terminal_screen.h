// The screen on a VT/ANSI terminal. Line mode writes and lets the terminal scroll.
// A window is placed at the cursor, which is asked of the terminal; when the window does
// not fit below it, the screen scrolls up first. When the output is not a terminal,
// nothing is asked and the window stands at row 1, so the output replays on a terminal.
// Line-mode output to a non-terminal is the plain text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/screen.h"

namespace zz::terminal {

class TerminalScreen : public Screen {
 public:
  explicit TerminalScreen(std::FILE* out);
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void Clear() override;
  void OpenWindow(int columns, int rows) override;
  void MoveTo(int column, int row) override;
  void SetAttribute(uint8_t attribute) override { attribute_ = attribute; }
  uint8_t Attribute() const override { return attribute_; }
  void Write(std::string_view cp437) override;
  void WriteAttributed(std::string_view cp437) override;
  void Flush() override;
  void Close() override;

 private:
  struct Window {
    int left;
    int top;
    int columns;
    CellGrid cells;
  };

  void Emit(std::string_view bytes) { pending_.append(bytes); }
  void EmitAttribute(uint8_t attribute);
  void EmitText(std::string_view cp437);
  void PlaceCursor();
  void Put(std::string_view cp437, std::optional<uint8_t> attribute);
  // Writes one piece without line breaks into the window.
  void WindowPiece(std::string_view cp437, std::optional<uint8_t> attribute);

  std::FILE* out_;
  bool isTerminal_;
  std::string pending_;
  std::optional<Window> window_;
  int column_ = 1;
  int row_ = 1;
  uint8_t attribute_ = kDefaultAttribute;
  uint8_t shownAttribute_ = kDefaultAttribute;  // what the terminal was last told
};

}  // namespace zz::terminal
