/*
 * Stores characters and attributes in two parallel arrays, row by row, addressed from 1. Index
 * checks nothing, so its callers ask Contains first; that is why writes outside the grid vanish
 * and reads there give a blank or the default attribute.
 */
#include "platform/terminal/cell_grid.h"

#include "platform/terminal/screen.h"

namespace zz::terminal {

// Relies on the declaration order of the members: chars_ is sized from the clamped columns_ and
// rows_, attributes_ from chars_.
CellGrid::CellGrid(int columns, int rows)
    : columns_(columns < 0 ? 0 : columns),
      rows_(rows < 0 ? 0 : rows),
      chars_(static_cast<size_t>(columns_) * rows_, ' '),
      attributes_(chars_.size(), kDefaultAttribute) {}

bool CellGrid::Contains(int column, int row) const {
  return column >= 1 && column <= columns_ && row >= 1 && row <= rows_;
}

size_t CellGrid::Index(int column, int row) const {
  // With 80 columns, column 1 of row 2 is cell 80.
  return static_cast<size_t>(row - 1) * columns_ + (column - 1);
}

std::vector<uint8_t> CellGrid::Put(int column, int row, std::string_view cp437) {
  std::vector<uint8_t> used;
  used.reserve(cp437.size());
  for (char ch : cp437) {
    if (Contains(column, row)) {
      chars_[Index(column, row)] = ch;
      used.push_back(attributes_[Index(column, row)]);
    } else {
      // Clipped cells get an entry too, so the result has one attribute per input character.
      used.push_back(kDefaultAttribute);
    }
    ++column;
  }
  return used;
}

void CellGrid::PutAttributed(int column, int row, std::string_view cp437, uint8_t attribute) {
  for (char ch : cp437) {
    if (Contains(column, row)) {
      chars_[Index(column, row)] = ch;
      attributes_[Index(column, row)] = attribute;
    }
    ++column;
  }
}

char CellGrid::CharAt(int column, int row) const {
  return Contains(column, row) ? chars_[Index(column, row)] : ' ';
}

uint8_t CellGrid::AttributeAt(int column, int row) const {
  return Contains(column, row) ? attributes_[Index(column, row)] : kDefaultAttribute;
}

std::string CellGrid::Text(int column, int row, size_t length) const {
  std::string out;
  for (size_t i = 0; i < length && Contains(column + static_cast<int>(i), row); ++i) {
    out += CharAt(column + static_cast<int>(i), row);
  }
  return out;
}

std::string CellGrid::RowText(int row) const {
  std::string out = Text(1, row, static_cast<size_t>(columns_));
  // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so everything is erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace zz::terminal
