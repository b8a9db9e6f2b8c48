// The characters and attributes of a window's cells, as far as this program wrote them.
// The real screen needs it to keep the colours under a plain write; the recording screen
// is built on it for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zz::terminal {

class CellGrid {
 public:
  // Cells start as blanks in the default attribute.
  CellGrid(int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  bool Contains(int column, int row) const;

  // Writes `cp437` from `column`, `row` (1-based) on; cells past the right edge are cut.
  // Plain writes keep each cell's attribute; returns the attributes of the written cells.
  std::vector<uint8_t> Put(int column, int row, std::string_view cp437);
  void PutAttributed(int column, int row, std::string_view cp437, uint8_t attribute);

  char CharAt(int column, int row) const;
  uint8_t AttributeAt(int column, int row) const;
  // `length` characters from `column`, `row`; cut at the right edge.
  std::string Text(int column, int row, size_t length) const;
  // The whole row without trailing blanks.
  std::string RowText(int row) const;

 private:
  size_t Index(int column, int row) const;

  int columns_;
  int rows_;
  std::string chars_;
  std::vector<uint8_t> attributes_;
};

}  // namespace zz::terminal
