#include "platform/terminal/terminal_screen.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/terminal/job_control_signals.h"
#include "platform/terminal/screen_glyphs.h"
#include "platform/terminal/terminal_charset.h"

namespace zz::terminal {
namespace {

// Collects what a screen sends, as the file behind a redirected stdout would.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::FILE* file() { return file_; }
  // Reads from the start on each call, so it gives everything written so far, unlike
  // ScreenTerminal's Sent.
  std::string Text() {
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
};

TEST(TerminalScreen, LineModeToAFileIsPlainUtf8) {
  Capture out;
  {
    TerminalScreen screen(out.file());
    screen.Clear();  // not a terminal: nothing to clear
    // The literal is split before "e" because a hex escape takes in all hex digits that follow it.
    screen.Write("Gr\x94\xE1" "e\n");
    screen.Write("\xC4\xC4");
  }
  EXPECT_EQ(out.Text(), "Größe\n──");
}

// A name holding control bytes shows them as glyphs: no escape sequence, bell or
// backspace from an archive or a host name reaches the terminal.
TEST(TerminalScreen, ControlBytesOfATextShowAsTheirGlyphs) {
  // A std::string can be given its length, which the case that begins with a zero byte needs.
  struct Case {
    std::string cp437;
    std::string shown;
  } cases[] = {
      {"A\x1b]0;owned\x07" "B", "A←]0;owned•B"},
      {"\x1b[2J\x1b" "c", "←[2J←c"},
      {std::string("\x00\x01\x08\x0d\x1a\x7f", 6), " ☺◘♪→⌂"},
      {"line\n\tnext", "line\n\tnext"},  // the program's own layout
  };
  for (const Case& c : cases) {
    Capture out;
    {
      TerminalScreen screen(out.file());
      screen.Write(c.cp437);
    }
    EXPECT_EQ(out.Text(), c.shown) << c.shown;
  }
}

// A pseudo-terminal of a chosen size whose master reads what the screen sends.
class ScreenTerminal {
 public:
  ScreenTerminal(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    termios mode{};
    tcgetattr(slave_, &mode);
    cfmakeraw(&mode);  // the bytes as sent, no LF to CR LF
    tcsetattr(slave_, TCSANOW, &mode);
    // Without O_NONBLOCK, Sent would hang in read once everything sent had been taken.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The stream owns a duplicate, so fclose in the destructor leaves `slave_` to be closed on its
    // own.
    out_ = fdopen(dup(slave_), "w");
  }
  ~ScreenTerminal() {
    std::fclose(out_);
    close(slave_);
    close(master_);
  }
  std::FILE* out() { return out_; }
  // Changes the size alone; the test raises SIGWINCH itself, and until then Refresh sees no
  // change.
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // What was sent since the last call.
  std::string Sent() {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::FILE* out_ = nullptr;
};

std::optional<CursorPosition> CursorAtRow3() { return CursorPosition{1, 3}; }

TEST(TerminalScreen, NoWindowWhereTheTerminalCannotShowIt) {
  Capture file;
  EXPECT_EQ(TerminalScreen(file.file(), CursorAtRow3).OpenWindow(51, 15), WindowOpening::kNoTerminal);
  EXPECT_EQ(file.Text(), "");
  // One column too few here and one row too few below are each enough for a refusal, while exactly
  // 51 by 15 at the end still opens.
  ScreenTerminal small(50, 30);
  EXPECT_EQ(TerminalScreen(small.out(), CursorAtRow3).OpenWindow(51, 15), WindowOpening::kTooSmall);
  ScreenTerminal low(80, 14);
  EXPECT_EQ(TerminalScreen(low.out(), CursorAtRow3).OpenWindow(51, 15), WindowOpening::kTooSmall);
  ScreenTerminal dumb(80, 30);
  // Must be set before the screen is built, as its constructor reads TERM, and unset again for the
  // tests that expect sequences.
  setenv("TERM", "dumb", 1);
  {
    TerminalScreen screen(dumb.out(), CursorAtRow3);
    EXPECT_EQ(screen.OpenWindow(51, 15), WindowOpening::kNoTerminal);
    screen.SetAttribute(0xF1);
    screen.Clear();
    screen.WriteAttributed("text");
  }
  unsetenv("TERM");
  EXPECT_EQ(dumb.Sent(), "text");  // no clearing, no colours
  // From row 3 the window would end at row 17 of 15, so the screen scrolls by two lines and the
  // window opens at row 1.
  ScreenTerminal fits(51, 15);
  EXPECT_EQ(TerminalScreen(fits.out(), CursorAtRow3).OpenWindow(51, 15), WindowOpening::kOpened);
}

TEST(TerminalScreen, AttributesAreSentAndPlainTextKeepsTheCellColours) {
  ScreenTerminal terminal(80, 30);
  {
    TerminalScreen screen(terminal.out(), CursorAtRow3);
    ASSERT_EQ(screen.OpenWindow(51, 15), WindowOpening::kOpened);
    screen.SetAttribute(0x17);
    screen.MoveTo(1, 15);
    screen.WriteAttributed("\xC4\xC4\xC4");
    screen.MoveTo(3, 15);
    screen.Write("ab");  // 'a' over the blue cell, 'b' over an untouched one
    screen.Close();
  }
  // The window stands at row 3, so its row 15 is terminal row 17. No colour is sent before 'a',
  // because the cell under it has the attribute already shown; 'b' needs the reset.
  EXPECT_EQ(terminal.Sent(),
            "\x1b[3;1H\x1b[17;1H\x1b[0;37;44m───\x1b[17;3H"
            "a\x1b[0mb\x1b[17;1H\n");
}

TEST(TerminalScreen, AResizeDrawsTheWindowAgainOrLosesItWhenItNoLongerFits) {
  // The handlers must be in place before SIGWINCH is raised, since Refresh goes by the counts and
  // not by the size.
  InstallJobControlSignals();
  ScreenTerminal terminal(80, 30);
  TerminalScreen screen(terminal.out(), CursorAtRow3);
  ASSERT_EQ(screen.OpenWindow(51, 15), WindowOpening::kOpened);
  screen.MoveTo(1, 1);
  screen.Write("top");
  screen.SetAttribute(0xF1);
  screen.MoveTo(1, 15);
  screen.WriteAttributed("ask");
  // Throws away what opening and filling the window sent, so the next check starts from nothing.
  terminal.Sent();
  screen.Refresh();
  EXPECT_EQ(terminal.Sent(), "");  // nothing happened: nothing sent

  terminal.Resize(60, 16);  // the window moves up to fit, every row drawn again
  raise(SIGWINCH);
  screen.Refresh();
  // The top moves from 3 to 2, so row 15 lands on 16. Rows 2 to 14 are blank and send nothing, and
  // the cursor returns to column 4, just after "ask".
  EXPECT_EQ(terminal.Sent(),
            "\x1b[0m\x1b[2;1H\x1b[J\x1b[2;1Htop\x1b[16;1H\x1b[0;5;34;47mask\x1b[0m\x1b[16;4H");
  EXPECT_TRUE(screen.WindowOpen());

  // 40 columns are fewer than the window's 51. The cursor goes to the last row, a line break
  // follows, and "x" comes out in line mode.
  terminal.Resize(40, 10);
  raise(SIGWINCH);
  screen.Write("x");  // a write sees the resize too
  EXPECT_FALSE(screen.WindowOpen());
  EXPECT_EQ(terminal.Sent(), "\x1b[10;1H\r\nx");
}

TEST(TerminalScreen, TextsForATerminalWithoutUtf8) {
  EXPECT_EQ(CharsetOfLocale("", "", ""), TerminalCharset::kUtf8);
  // LC_ALL wins although the other two name UTF-8.
  EXPECT_EQ(CharsetOfLocale("C", "de_DE.UTF-8", "de_DE.UTF-8"), TerminalCharset::kAscii);
  EXPECT_EQ(CharsetOfLocale("", "POSIX", "de_DE.UTF-8"), TerminalCharset::kAscii);
  EXPECT_EQ(CharsetOfLocale("", "", "de_DE.utf8@euro"), TerminalCharset::kUtf8);
  EXPECT_EQ(CharsetOfLocale("", "de_DE.ISO-8859-1", ""), TerminalCharset::kLatin1);
  EXPECT_EQ(CharsetOfLocale("", "", "ja_JP.eucJP"), TerminalCharset::kAscii);

  const std::string text = "Gr\x94\xE1" "e \xC4\xB3\xDA\xB0 \x8E\x9A \x82 \xE0 \x1b";
  // ASCII spells the umlauts with two letters and reduces 'é' to 'e'. Latin-1 below keeps these as
  // single bytes, but has neither the Greek letter nor the arrow.
  EXPECT_EQ(ScreenTextFromCp437(text, TerminalCharset::kAscii), "Groesse -|+# AeUe e ? ?");
  EXPECT_EQ(ScreenTextFromCp437(text, TerminalCharset::kLatin1),
            "Gr\xF6\xDF" "e -|+# \xC4\xDC \xE9 ? ?");
  EXPECT_EQ(ScreenTextFromCp437(text), "Größe ─│┌░ ÄÜ é α ←");
}

}  // namespace
}  // namespace zz::terminal
