/*
 * Stands in for a terminal by storing what it is given. With a window open, Place puts text and
 * attributes into the grid and moves the cursor as the real screen does; otherwise the bytes are
 * added to the line output.
 */
#include "platform/terminal/testing/recording_screen.h"

#include <algorithm>

namespace zz::terminal {

void RecordingScreen::Clear() {
  ++clearCount_;
  // The line output recorded so far stays.
  grid_.reset();
  windowColumns_ = 0;
  column_ = row_ = 1;
}

WindowOpening RecordingScreen::OpenWindow(int columns, int rows) {
  // A refusal leaves an earlier grid and the cursor as they were.
  if (refusal_ != WindowOpening::kOpened) return refusal_;
  grid_.emplace(std::max(columns, kPcScreenColumns), rows);
  windowColumns_ = columns;
  column_ = row_ = 1;
  lost_ = false;
  return WindowOpening::kOpened;
}

void RecordingScreen::MoveTo(int column, int row) {
  if (!grid_ || lost_) return;
  column_ = column;
  row_ = row;
}

void RecordingScreen::Write(std::string_view cp437) { Place(cp437, std::nullopt); }

void RecordingScreen::WriteAttributed(std::string_view cp437) { Place(cp437, attribute_); }

void RecordingScreen::Place(std::string_view cp437, std::optional<uint8_t> attribute) {
  // After LoseWindow the grid still exists but takes no more text.
  if (!grid_ || lost_) {
    lineOutput_.append(cp437);
    return;
  }
  // A line break inside the window goes to the start of the next row, as on the PC.
  while (!cp437.empty()) {
    size_t end = cp437.find('\n');
    std::string_view piece = cp437.substr(0, end);
    if (attribute) {
      grid_->PutAttributed(column_, row_, piece, *attribute);
    } else {
      grid_->Put(column_, row_, piece);
    }
    column_ += static_cast<int>(piece.size());
    if (end == std::string_view::npos) break;
    column_ = 1;
    ++row_;
    cp437.remove_prefix(end + 1);
  }
}

}  // namespace zz::terminal
