/*
 * Runs the key source on real descriptors: a pipe for input taken byte by byte, a pseudo-terminal
 * for raw mode and escape decoding, and signals the process raises itself. The signal counts
 * belong to the whole process, so the signal test must take every signal it raises.
 */
#include "platform/terminal/terminal_keys.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string_view>

#include "platform/terminal/interrupt_signals.h"
#include "platform/terminal/pc_key_codes.h"

namespace zz::terminal {
namespace {

// A pipe whose read end plays stdin.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseWriter();
    close(fds_[0]);
  }
  int reader() const { return fds_[0]; }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    // Marks the end as closed, so the destructor does not close the same number twice.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// A pseudo-terminal: the slave is the key source's terminal, the master types.
class PseudoTerminal {
 public:
  PseudoTerminal() { EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  ~PseudoTerminal() {
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Asks the terminal afresh at each call, so a test sees what the key source changed.
  tcflag_t LocalFlags() const {
    termios mode{};
    tcgetattr(slave_, &mode);
    return mode.c_lflag;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(TerminalKeys, PipedBytesAreTheKeysUntilTheInputEnds) {
  Pipe input;
  TerminalKeys keys(input.reader());
  EXPECT_FALSE(keys.IsTerminal());
  input.Send("w\x1b[A");
  input.CloseWriter();
  // No escape decoding on piped input: each byte is one key.
  EXPECT_EQ(keys.Wait(), KeyCode{0x1177});
  EXPECT_EQ(keys.Poll(), kEscapeKey);
  // '[' is 5Bh on the key with scan code 1Ah.
  EXPECT_EQ(keys.Wait(), KeyCode{0x1A5B});
  EXPECT_EQ(keys.Wait(), KeyCode{0x1E41});
  EXPECT_EQ(keys.Wait(), std::nullopt);
  // The end is remembered, so `Poll` has nothing to give either.
  EXPECT_EQ(keys.Poll(), std::nullopt);
}

TEST(TerminalKeys, PollDoesNotWaitForAnOpenEmptyInput) {
  Pipe input;
  TerminalKeys keys(input.reader());
  // The writer is still open: nothing waiting is not the end, and the "J" sent later must arrive.
  EXPECT_EQ(keys.Poll(), std::nullopt);
  input.Send("J");
  EXPECT_EQ(keys.Poll(), KeyCode{0x244A});
}

TEST(TerminalKeys, ATerminalIsRawWhileReadAndRestoredAfterwards) {
  PseudoTerminal tty;
  tcflag_t before = tty.LocalFlags();
  // Line mode must be on at first, or the checks for raw mode and its undoing would show nothing.
  ASSERT_NE(before & ICANON, 0u);
  {
    TerminalKeys keys(tty.slave());
    EXPECT_TRUE(keys.IsTerminal());
    EXPECT_EQ(tty.LocalFlags() & (ICANON | ECHO), 0u);
    EXPECT_NE(tty.LocalFlags() & ISIG, 0u);  // Ctrl-C still raises SIGINT
    // Both keys arrive in one write; the sequence must stop at '~' and leave the 'w' alone.
    tty.Type("\x1b[15~w");
    EXPECT_EQ(keys.Wait(), FunctionKey(5));
    EXPECT_EQ(keys.Wait(), KeyCode{0x1177});
    tty.Type("\r");
    EXPECT_EQ(keys.Wait(), kEnterKey);  // not turned into a line feed
  }
  EXPECT_EQ(tty.LocalFlags(), before);
}

// Two signals in all: the third of a process would end it.
TEST(TerminalKeys, EachInterruptSignalIsOneEscapeEvenAfterTheInputEnded) {
  // Without the handlers, the SIGTERM below would end the test process.
  InstallInterruptSignals();
  Pipe input;
  TerminalKeys keys(input.reader());
  input.Send("w");
  // `raise` returns only after the handler has run, so the signal is already counted.
  ASSERT_EQ(raise(SIGTERM), 0);
  // The signal overtakes the 'w', although that was sent first.
  EXPECT_EQ(keys.Poll(), kEscapeKey);
  EXPECT_EQ(keys.Poll(), KeyCode{0x1177});
  EXPECT_EQ(keys.Poll(), std::nullopt);
  input.CloseWriter();
  EXPECT_EQ(keys.Wait(), std::nullopt);
  ASSERT_EQ(raise(SIGHUP), 0);
  // `Next` looks for signals before `Wait` looks at the end of input.
  EXPECT_EQ(keys.Wait(), kEscapeKey);
  EXPECT_EQ(keys.Wait(), std::nullopt);
  EXPECT_FALSE(TakeInterruptSignal());
}

}  // namespace
}  // namespace zz::terminal
