// The screen on a VT/ANSI terminal. Line mode writes and lets the terminal scroll.
// A window is placed at the cursor, which is asked of the terminal; when the window does
// not fit below it, the screen scrolls up first. No window is opened where the output is
// no terminal, the terminal is "dumb" or smaller than the window: the console then runs
// in line mode, whose output to a non-terminal is the plain text.
//
// The window's cells are kept, so that it is drawn again after a stop (Ctrl-Z, fg: at
// the cursor, below what the shell wrote) or a resize (where it stood, moved up as far
// as the terminal's new height needs). A terminal made smaller than the window loses it.
// Texts are shown in what the locale says the terminal can show (terminal_charset.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/cursor_query.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal_charset.h"

namespace zz::terminal {

class TerminalScreen : public Screen {
 public:
  using CursorQuery = std::function<std::optional<CursorPosition>()>;
  // `queryCursor` asks where the cursor stands (the controlling terminal's answer).
  explicit TerminalScreen(std::FILE* out, CursorQuery queryCursor = QueryCursorPosition);
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void Clear() override;
  WindowOpening OpenWindow(int columns, int rows) override;
  bool WindowOpen() const override { return window_.has_value(); }
  void MoveTo(int column, int row) override;
  void SetAttribute(uint8_t attribute) override { attribute_ = attribute; }
  uint8_t Attribute() const override { return attribute_; }
  void Write(std::string_view cp437) override;
  void WriteAttributed(std::string_view cp437) override;
  void Flush() override;
  bool Refresh() override;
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
  // Where a window of `columns` x `rows` goes: at the cursor, the screen scrolled up
  // first where it does not fit below it.
  CursorPosition PlaceAtCursor(int columns, int rows, TerminalSize size);
  // Draws every cell of the window again, from its top row to the screen's end.
  void Redraw(TerminalSize size);
  void PlaceCursor();
  void Put(std::string_view cp437, std::optional<uint8_t> attribute);
  // Writes one piece without line breaks into the window.
  void WindowPiece(std::string_view cp437, std::optional<uint8_t> attribute);

  std::FILE* out_;
  CursorQuery queryCursor_;
  bool isTerminal_;
  bool addressable_;  // a terminal that takes cursor and colour sequences
  TerminalCharset charset_;
  std::string pending_;
  std::optional<Window> window_;
  int column_ = 1;
  int row_ = 1;
  uint8_t attribute_ = kDefaultAttribute;
  uint8_t shownAttribute_ = kDefaultAttribute;  // what the terminal was last told
  unsigned continuedSeen_;
  unsigned resizedSeen_;
};

}  // namespace zz::terminal
