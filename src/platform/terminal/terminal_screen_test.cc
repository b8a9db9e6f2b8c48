#include "platform/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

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
    screen.Write("Gr\x94\xE1" "e\n");
    screen.Write("\xC4\xC4");
  }
  EXPECT_EQ(out.Text(), "Größe\n──");
}

// A name holding control bytes shows them as glyphs: no escape sequence, bell or
// backspace from an archive or a host name reaches the terminal.
TEST(TerminalScreen, ControlBytesOfATextShowAsTheirGlyphs) {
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

TEST(TerminalScreen, WindowOnAFileStandsAtRowOneAndIsLeftBelowItself) {
  Capture out;
  {
    TerminalScreen screen(out.file());
    screen.OpenWindow(51, 15);
    screen.MoveTo(18, 4);
    screen.Write("QMX:");
  }
  EXPECT_EQ(out.Text(), "\x1b[1;1H\x1b[4;18HQMX:\x1b[15;1H\n");
}

TEST(TerminalScreen, AttributesAreSentAndPlainTextKeepsTheCellColours) {
  Capture out;
  {
    TerminalScreen screen(out.file());
    screen.OpenWindow(51, 15);
    screen.SetAttribute(0x17);
    screen.MoveTo(1, 15);
    screen.WriteAttributed("\xC4\xC4\xC4");
    screen.MoveTo(3, 15);
    screen.Write("ab");  // 'a' over the blue cell, 'b' over an untouched one
    screen.Close();
  }
  EXPECT_EQ(out.Text(),
            "\x1b[1;1H\x1b[15;1H\x1b[0;37;44m───\x1b[15;3H"
            "a\x1b[0mb\x1b[15;1H\n");
}

}  // namespace
}  // namespace zz::terminal
