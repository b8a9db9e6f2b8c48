/*
 * Draws the status display and keeps it current, either as a window with fixed rows or as running
 * lines of text. OpenConsole() comes first: it resets the shared console state and draws the frame
 * or the opening lines. The Show functions then ask InWindow() at each call and either overwrite
 * their row or append output, and some have nothing to show in one of the modes. The texts, the
 * run mode and the file names come from the shared text table and Program().
 */
#include "console/status_display.h"

#include <algorithm>
#include <string>

#include "common/program_state.h"
#include "console/console_state.h"
#include "console/console_texts.h"
#include "console/file_names.h"
#include "platform/terminal/keys.h"

namespace zz {

using console::InWindow;
using console::Screen;
using console::WriteAt;
using console::WriteField;

namespace {

constexpr size_t kBannerWidth = 50;
// Sizes below 10 KB are shown in bytes: 10239 stays 10239, while 10240 becomes 10.
constexpr uint32_t kKiloByteThreshold = 10240;

const console_texts::Texts& T() { return console_texts::Get(); }

// The scan run names its scan file, every other run its archive.
const std::string& FileLabel() {
  // Must test the same run mode as FileName(), or the label would describe the wrong file.
  return Program().runMode == RunMode::kScan ? T().scanFileLabel : T().backupFileLabel;
}
const std::string& FileName() {
  return Program().runMode == RunMode::kScan ? Program().listFileName : Program().backupFileName;
}

void OpenLines() {
  const console_texts::Texts& t = T();
  Screen().Clear();
  Screen().Write(t.lineBanner + "\n");
  Screen().Write(Format(console_texts::kFileLineFormat, FileLabel().c_str(), FileName().c_str()));
  Screen().Write(t.escapeHint + "\n");
}

// Where the screen cannot show the window, line mode is opened instead.
void OpenWindow() {
  const console_texts::Texts& t = T();
  const terminal::WindowOpening opening =
      Screen().OpenWindow(console::kWindowColumns, console::WindowRows());
  if (opening != terminal::WindowOpening::kOpened) {
    // Set before any output, so that later calls take their line-mode branch.
    console::State().window = console::WindowState::kLines;
    OpenLines();
    if (opening == terminal::WindowOpening::kTooSmall) {
      // Comes after OpenLines(), which clears the screen and would wipe the notice out.
      Screen().Write(console::WindowTooSmallNotice());
    }
    return;
  }
  console::State().window = console::WindowState::kOpen;
  // Cut to the window's text width; in code page 437 one byte is one column.
  WriteAt(1, 1, t.windowBanner.substr(0, kBannerWidth));
  WriteAt(1, 3, FileLabel());
  WriteAt(console::kValueColumn, 3, ShortenPath(FileName(), console::kFieldWidth));
  const bool restore = Program().runMode == RunMode::kRestore;
  // Only the label is written here; ShowSourcePath() fills in the value on the same row.
  WriteAt(1, 4, restore ? t.restoreSourceLabel : t.backupSourceLabel);
  WriteAt(1, 9, t.doneLabel);
  WriteAt(1, 13, t.errorsLabel);
  // The zeros stand where the problem reports later write their counts, column 47 for the
  // warnings.
  WriteAt(console::kValueColumn, 13, "0");
  WriteAt(30, 13, t.warningsLabel);
  WriteAt(47, 13, "0");
}

// Kilobytes are rounded down: 20000 bytes give 19.
std::string SizeText(uint32_t bytes) {
  if (bytes < kKiloByteThreshold) {
    return Format(console_texts::kBytesFormat, static_cast<unsigned long>(bytes));
  }
  return Format(console_texts::kKiloBytesFormat, static_cast<unsigned long>(bytes / 1024));
}

}  // namespace

void OpenConsole() {
  // The key source is set up now, so that Ctrl-C counts as Escape from the start.
  terminal::Keys();
  // Has to precede the InWindow() test, which depends on this state. The reset also forgets the
  // dot count, the remembered medium directory and the restore warning.
  console::State() = console::ConsoleState{};
  if (InWindow()) {
    OpenWindow();
  } else {
    OpenLines();
  }
}

void ShowPortLine() {
  if (InWindow()) return;
  const ProgramState& program = Program();
  const LinkSettings& link = program.link;
  const console_texts::Texts& t = T();
  const std::string rate = std::to_string(link.baudRate);
  // An interrupt number of 0 means there is none to show, and the line leaves it out.
  if (link.irqNumber != 0) {
    Screen().Write(Format(console_texts::kPortLineIrqFormat, t.connection.c_str(),
                          link.portName.c_str(), static_cast<int>(link.irqNumber),
                          rate.c_str(), program.controlIdent.c_str(),
                          program.ncSoftwareNumber.c_str(), t.established.c_str()));
  } else {
    Screen().Write(Format(console_texts::kPortLineFormat, t.connection.c_str(),
                          link.portName.c_str(), rate.c_str(),
                          program.controlIdent.c_str(), program.ncSoftwareNumber.c_str(),
                          t.established.c_str()));
  }
}

// In the window the label shares row 6 with the value from ShowCurrentFile().
void ShowOperation(OperationLabel label) {
  const console_texts::LabelText& text = console_texts::Label(label);
  if (InWindow()) {
    WriteAt(1, 6, Format(text.windowFormat, text.text.c_str()));
  } else {
    Screen().Write(Format(text.lineFormat, text.text.c_str()));
  }
}

// The window shortens the path to its field, while line mode prints it whole, and not at all
// during a restore.
void ShowSourcePath(std::string_view path) {
  if (InWindow()) {
    WriteField(4, ShortenPath(path, console::kFieldWidth));
  } else if (Program().runMode != RunMode::kRestore) {
    Screen().Write(Format(console_texts::kLabelValueLineFormat, T().pathLabel.c_str(),
                          std::string(path).c_str()));
  }
}

void ShowCurrentFile(std::string_view text) {
  if (InWindow()) {
    WriteField(6, ShortenPath(text, console::kFieldWidth));
  } else {
    // A string_view need not end in a null character, so it is copied before it goes to a %s.
    Screen().Write(Format(console_texts::kNewLineFormat, std::string(text).c_str()));
  }
}

void ShowSize(uint32_t bytes) {
  if (!InWindow()) return;
  // The frame leaves row 8 without a label, so it is written along with the value.
  WriteAt(1, 8, T().sizeLabel);
  WriteField(8, SizeText(bytes));
}

// Takes over row 9, label included, which OpenWindow() sets up for the progress. The size stays in
// bytes however large it is.
void ShowPcSize(uint32_t bytes) {
  if (!InWindow()) return;
  WriteAt(1, 9, Format(console_texts::kPcSizeLabelFormat, T().pcSizeLabel.c_str()));
  WriteField(9, Format(console_texts::kBytesFormat, static_cast<unsigned long>(bytes)));
}

void ShowProgress(uint32_t position) {
  if (InWindow()) {
    uint32_t total = Program().progressTotalSize;
    // Without a known total there is no percentage, and the division below would be by zero.
    if (total == 0) return;
    // For example, 512 of 2048 gives 25; a position beyond the total is held at 100.
    uint32_t percent = std::min<uint32_t>(position * 100u / total, 100u);  // wraps as 32 bits
    WriteField(9, Format(console_texts::kPercentFormat, static_cast<unsigned>(percent)));
    return;
  }
  uint16_t& dots = console::State().dotCount;
  ++dots;
  // Every tenth call is counted but prints nothing, so 25 calls starting from zero give 23 dots.
  if (dots % 10 != 0) Screen().Write(".");
}

void ClearScreen() { Screen().Clear(); }

// The caller supplies code page 437 text; nothing is converted here.
void WriteText(std::string_view cp437) { Screen().Write(cp437); }

}  // namespace zz
