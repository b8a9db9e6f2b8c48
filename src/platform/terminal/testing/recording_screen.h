// A screen for tests: records line-mode output as bytes and window output as a grid of
// characters and attributes, so a test can assert "text X at column 18, row 4 in 0xF1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/screen.h"

namespace zz::terminal {

class RecordingScreen : public Screen {
 public:
  void Clear() override;
  WindowOpening OpenWindow(int columns, int rows) override;
  void MoveTo(int column, int row) override;
  void SetAttribute(uint8_t attribute) override { attribute_ = attribute; }
  uint8_t Attribute() const override { return attribute_; }
  void Write(std::string_view cp437) override;
  void WriteAttributed(std::string_view cp437) override;
  void Flush() override {}
  void Close() override { closed_ = true; }

  // Everything written while no window was open, CP437.
  const std::string& LineOutput() const { return lineOutput_; }
  int ClearCount() const { return clearCount_; }
  bool WindowOpen() const override { return grid_.has_value() && !lost_; }
  // What the next OpenWindow answers; a refused window is not opened.
  void RefuseWindows(WindowOpening answer) { refusal_ = answer; }
  // The window goes as on a terminal made too small for it; its cells stay readable.
  void LoseWindow() { lost_ = true; }
  int WindowColumns() const { return windowColumns_; }
  int WindowRows() const { return grid_ ? grid_->Rows() : 0; }
  bool Closed() const { return closed_; }
  // The window's cells, kPcScreenColumns wide. Requires an open window.
  const CellGrid& Grid() const { return *grid_; }
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }

 private:
  void Place(std::string_view cp437, std::optional<uint8_t> attribute);

  std::string lineOutput_;
  int clearCount_ = 0;
  std::optional<CellGrid> grid_;
  int windowColumns_ = 0;
  int column_ = 1;
  int row_ = 1;
  uint8_t attribute_ = kDefaultAttribute;
  bool closed_ = false;
  bool lost_ = false;
  WindowOpening refusal_ = WindowOpening::kOpened;
};

}  // namespace zz::terminal
