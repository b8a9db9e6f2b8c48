/*
 * Draws text, colours and one window with escape sequences, gathered in `pending_` until Flush
 * writes them. OpenWindow checks the size, finds a place and sets up a cell grid; from then on Put
 * sends each piece to the grid and the terminal alike, so that Redraw can rebuild the window from
 * its cells. MoveTo and Put call Refresh first, so a stop or resize is dealt with before new
 * coordinates are used. Without a window, Put writes running text.
 */
#include "platform/terminal/terminal_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/terminal/ansi_sequences.h"
#include "platform/terminal/job_control_signals.h"
#include "platform/terminal/screen_glyphs.h"

namespace zz::terminal {

namespace {

constexpr std::string_view kEraseToScreenEnd = "\x1b[J";

bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

bool Fits(int columns, int rows, TerminalSize size) {
  return size.columns >= columns && size.rows >= rows;
}

}  // namespace

TerminalScreen::TerminalScreen(std::FILE* out, CursorQuery queryCursor)
    : out_(out),
      queryCursor_(std::move(queryCursor)),
      isTerminal_(isatty(fileno(out)) != 0),
      addressable_(isTerminal_ && !DumbTerminal()),
      charset_(CharsetOfEnvironment()),
      continuedSeen_(ContinuedCount()),
      resizedSeen_(ResizedCount()) {}

// Close does nothing without a window, so Flush is still needed for what line mode left pending.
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
  // Repeating the shown attribute sends nothing, so `shownAttribute_` must match the terminal's
  // real state; Redraw resets both together.
  if (attribute == shownAttribute_ || !addressable_) return;
  Emit(SgrForAttribute(attribute));
  shownAttribute_ = attribute;
}

void TerminalScreen::EmitText(std::string_view cp437) {
  Emit(ScreenTextFromCp437(cp437, charset_));
}

void TerminalScreen::Clear() {
  window_.reset();
  SetStopCursorRow(0);
  // The colours go back first, since many terminals erase with the current background.
  EmitAttribute(kDefaultAttribute);
  if (addressable_) Emit(kClearScreen);
  Flush();
}

CursorPosition TerminalScreen::PlaceAtCursor(int columns, int rows, TerminalSize size) {
  int left = 1;
  int top = size.rows;  // position unknown: make room at the bottom
  if (std::optional<CursorPosition> cursor = queryCursor_()) {
    left = cursor->column;
    top = std::min(cursor->row, size.rows);
    // A 51-column window at column 40 of 80 would end at column 90, so it starts on the next line.
    // On the last row the line break scrolls and the row number stays.
    if (left + columns - 1 > size.columns) {  // no room to the right: next line
      Emit("\n");
      left = 1;
      top = std::min(top + 1, size.rows);
    }
  }
  // A window of 15 rows at row 20 of 30 has an overhang of 4. Four line breaks on the last row
  // scroll the screen, and the window starts at row 16.
  const int overhang = top + rows - 1 - size.rows;
  if (overhang > 0) {
    Emit(CursorTo(1, size.rows));
    for (int i = 0; i < overhang; ++i) Emit("\n");
    top = std::max(1, size.rows - rows + 1);
  }
  return {left, top};
}

WindowOpening TerminalScreen::OpenWindow(int columns, int rows) {
  // Pending text must reach the terminal before it is asked for the cursor, or the answer would be
  // out of date.
  Flush();
  if (!addressable_) return WindowOpening::kNoTerminal;
  const TerminalSize size = SizeOfTerminal(fileno(out_));
  if (!Fits(columns, rows, size)) return WindowOpening::kTooSmall;
  const CursorPosition at = PlaceAtCursor(columns, rows, size);
  // The grid may be wider than the window asked for, so `columns` is kept apart from it for the
  // later checks of the fit.
  window_.emplace(Window{at.column, at.row, columns,
                         CellGrid(std::max(columns, kPcScreenColumns), rows)});
  SetStopCursorRow(std::min(at.row + rows, size.rows));
  column_ = row_ = 1;
  PlaceCursor();
  Flush();
  return WindowOpening::kOpened;
}

// True means that the window was lost, and not merely that something changed. A resize or stop
// that the window survives is redrawn here and gives false.
bool TerminalScreen::Refresh() {
  const unsigned continued = ContinuedCount();
  const unsigned resized = ResizedCount();
  if (continued == continuedSeen_ && resized == resizedSeen_) return false;
  const bool wasStopped = continued != continuedSeen_;
  // The counts are stored even with no window open, so an old change does not redraw a window
  // opened later.
  continuedSeen_ = continued;
  resizedSeen_ = resized;
  if (!window_) return false;
  const TerminalSize size = SizeOfTerminal(fileno(out_));
  const int rows = window_->cells.Rows();
  Flush();
  if (!Fits(window_->columns, rows, size)) {
    // Whatever follows goes below everything, in line mode.
    EmitAttribute(kDefaultAttribute);
    Emit(CursorTo(1, size.rows));
    Emit("\r\n");
    window_.reset();
    SetStopCursorRow(0);
    Flush();
    return true;
  }
  if (wasStopped) {
    // The shell wrote below or over the window: it goes below that.
    const CursorPosition at = PlaceAtCursor(window_->columns, rows, size);
    window_->left = at.column;
    window_->top = at.row;
  } else {
    // With 15 rows at row 3, a terminal now 16 high moves the window to row 2. Fits has made sure
    // that this is at least 1.
    window_->top = std::min(window_->top, size.rows - rows + 1);
    if (window_->left + window_->columns - 1 > size.columns) window_->left = 1;
  }
  SetStopCursorRow(std::min(window_->top + rows, size.rows));
  Redraw(size);
  return false;
}

void TerminalScreen::Redraw(TerminalSize size) {
  // The terminal's colours are unknown after a stop: start from the reset.
  Emit(kResetAttributes);
  shownAttribute_ = kDefaultAttribute;
  Emit(CursorTo(1, window_->top));
  Emit(kEraseToScreenEnd);
  const CellGrid& cells = window_->cells;
  const int width = std::min(cells.Columns(), size.columns - window_->left + 1);
  for (int row = 1; row <= cells.Rows(); ++row) {
    // Blank cells in the default colours at a row's end are left out, as the erase above has
    // already made them so. Coloured blanks still count.
    int end = width;
    while (end > 0 && cells.CharAt(end, row) == ' ' &&
           cells.AttributeAt(end, row) == kDefaultAttribute) {
      --end;
    }
    if (end == 0) continue;
    Emit(CursorTo(window_->left, window_->top + row - 1));
    for (int start = 1; start <= end;) {
      int stop = start + 1;
      while (stop <= end && cells.AttributeAt(stop, row) == cells.AttributeAt(start, row)) ++stop;
      EmitAttribute(cells.AttributeAt(start, row));
      EmitText(cells.Text(start, row, static_cast<size_t>(stop - start)));
      start = stop;
    }
  }
  EmitAttribute(kDefaultAttribute);
  PlaceCursor();
  Flush();
}

void TerminalScreen::PlaceCursor() {
  // Window positions start at 1, hence the -1: row 15 of a window at row 3 is terminal row 17.
  if (window_) Emit(CursorTo(window_->left + column_ - 1, window_->top + row_ - 1));
}

void TerminalScreen::MoveTo(int column, int row) {
  Refresh();
  if (!window_) return;
  column_ = column;
  row_ = row;
  PlaceCursor();
}

// Needs an open window, which Put has checked. The grid and the terminal are written together, or
// a redraw would show something else.
void TerminalScreen::WindowPiece(std::string_view cp437, std::optional<uint8_t> attribute) {
  if (attribute) {
    window_->cells.PutAttributed(column_, row_, cp437, *attribute);
    EmitAttribute(*attribute);
    EmitText(cp437);
  } else {
    // Keep the colours under the text: one run per attribute.
    std::vector<uint8_t> colours = window_->cells.Put(column_, row_, cp437);
    size_t start = 0;
    while (start < cp437.size()) {
      size_t end = start + 1;
      while (end < cp437.size() && colours[end] == colours[start]) ++end;
      EmitAttribute(colours[start]);
      EmitText(cp437.substr(start, end - start));
      start = end;
    }
  }
  // One CP437 byte fills one cell, so the bytes before conversion are counted; their UTF-8 form
  // may be longer.
  column_ += static_cast<int>(cp437.size());
}

void TerminalScreen::Put(std::string_view cp437, std::optional<uint8_t> attribute) {
  Refresh();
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
    // "ab\ncd" written at column 5, row 2 puts "ab" there and "cd" at column 1, row 3.
    size_t end = cp437.find('\n');
    WindowPiece(cp437.substr(0, end), attribute);
    if (end == std::string_view::npos) break;
    column_ = 1;
    ++row_;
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
  // The line break is sent from the window's last row, so later output starts below the window and
  // the screen scrolls if that row was the terminal's last.
  Emit(CursorTo(1, window_->top + window_->cells.Rows() - 1));
  Emit("\n");
  window_.reset();
  SetStopCursorRow(0);
  Flush();
}

}  // namespace zz::terminal
