/*
 * Collects text and control sequences in `pending_` and hands them to the stream in `Flush`.
 * Outside a window, `Put` writes the text and resets the colour. Inside one, each piece is also
 * recorded in a cell grid, which supplies the colours that a plain write must keep. `column_` and
 * `row_` follow the writing position relative to the window.
 */
#include "platform/terminal/terminal_screen.h"

#include <unistd.h>

#include <algorithm>

#include "platform/terminal/ansi_sequences.h"
#include "platform/terminal/cursor_query.h"
#include "platform/terminal/screen_glyphs.h"

namespace zz::terminal {

TerminalScreen::TerminalScreen(std::FILE* out)
    : out_(out), isTerminal_(isatty(fileno(out)) != 0) {}

// Uses `out_` and leaves it open, so the stream must outlive the screen.
TerminalScreen::~TerminalScreen() {
  Close();
  Flush();
}

void TerminalScreen::Flush() {
  if (!pending_.empty()) {
    std::fwrite(pending_.data(), 1, pending_.size(), out_);
    pending_.clear();
  }
  std::fflush(out_);
}

void TerminalScreen::EmitAttribute(uint8_t attribute) {
  // Also keeps line-mode text in the default colour free of escape sequences.
  if (attribute == shownAttribute_) return;
  Emit(SgrForAttribute(attribute));
  shownAttribute_ = attribute;
}

void TerminalScreen::EmitText(std::string_view cp437) { Emit(ScreenTextFromCp437(cp437)); }

void TerminalScreen::Clear() {
  window_.reset();
  EmitAttribute(kDefaultAttribute);
  if (isTerminal_) Emit(kClearScreen);
  Flush();
}

void TerminalScreen::OpenWindow(int columns, int rows) {
  // The terminal must have all earlier output before it is asked for the cursor, or the answer
  // would be out of date.
  Flush();
  int left = 1;
  int top = 1;
  if (isTerminal_) {
    TerminalSize size = SizeOfTerminal(fileno(out_));
    std::optional<CursorPosition> cursor = QueryCursorPosition();
    if (cursor) {
      left = cursor->column;
      top = std::min(cursor->row, size.rows);
      // For example, 40 columns from column 50 would reach column 89, too far for a width of 80.
      if (left + columns - 1 > size.columns) {  // no room to the right: next line
        Emit("\n");
        left = 1;
        top = std::min(top + 1, size.rows);
      }
    } else {
      top = size.rows;  // position unknown: make room at the bottom
    }
    // With 24 rows, a window of 10 at row 20 overhangs by 5. Five line feeds on the last row
    // scroll the screen, and the window starts at row 15.
    int overhang = top + rows - 1 - size.rows;
    if (overhang > 0) {
      Emit(CursorTo(1, size.rows));
      for (int i = 0; i < overhang; ++i) Emit("\n");
      top = std::max(1, size.rows - rows + 1);
    }
  }
  window_.emplace(Window{left, top, columns, CellGrid(std::max(columns, kPcScreenColumns), rows)});
  column_ = row_ = 1;
  PlaceCursor();
  Flush();
}

void TerminalScreen::PlaceCursor() {
  // Both parts count from 1, so one is taken off: column 1 of a window at left 5 is column 5.
  if (window_) Emit(CursorTo(window_->left + column_ - 1, window_->top + row_ - 1));
}

void TerminalScreen::MoveTo(int column, int row) {
  if (!window_) return;
  column_ = column;
  row_ = row;
  PlaceCursor();
}

// Needs an open window, which `Put` checks first.
void TerminalScreen::WindowPiece(std::string_view cp437, std::optional<uint8_t> attribute) {
  if (attribute) {
    window_->cells.PutAttributed(column_, row_, cp437, *attribute);
    EmitAttribute(*attribute);
    EmitText(cp437);
  } else {
    // Keep the colours under the text: one run per attribute.
    std::vector<uint8_t> colours = window_->cells.Put(column_, row_, cp437);
    // With colours 07h, 07h, 1Fh under "abc", "ab" goes out in 07h and "c" in 1Fh.
    size_t start = 0;
    while (start < cp437.size()) {
      size_t end = start + 1;
      while (end < cp437.size() && colours[end] == colours[start]) ++end;
      EmitAttribute(colours[start]);
      EmitText(cp437.substr(start, end - start));
      start = end;
    }
  }
  // One CP437 byte fills one cell, however long its UTF-8 form is.
  column_ += static_cast<int>(cp437.size());
}

void TerminalScreen::Put(std::string_view cp437, std::optional<uint8_t> attribute) {
  if (!window_) {
    // Line mode: colours apply to this text only.
    EmitAttribute(attribute.value_or(kDefaultAttribute));
    EmitText(cp437);
    EmitAttribute(kDefaultAttribute);
    Flush();
    return;
  }
  // A line break inside the window goes to the start of the window's next row.
  while (!cp437.empty()) {
    size_t end = cp437.find('\n');
    WindowPiece(cp437.substr(0, end), attribute);
    if (end == std::string_view::npos) break;
    column_ = 1;
    ++row_;
    // A line feed sent to the terminal would not lead to the window's left edge, so the cursor is
    // placed explicitly.
    PlaceCursor();
    cp437.remove_prefix(end + 1);
  }
  Flush();
}

void TerminalScreen::Write(std::string_view cp437) { Put(cp437, std::nullopt); }

void TerminalScreen::WriteAttributed(std::string_view cp437) { Put(cp437, attribute_); }

void TerminalScreen::Close() {
  if (!window_) return;
  EmitAttribute(kDefaultAttribute);
  // From the window's last row the line feed reaches the line below, scrolling if the window ends
  // at the bottom of the screen.
  Emit(CursorTo(1, window_->top + window_->cells.Rows() - 1));
  Emit("\n");
  window_.reset();
  Flush();
}

}  // namespace zz::terminal
