/*
 * Asks the controlling terminal where its cursor is, waiting a limited time for the answer, and
 * reads a terminal's size. The query goes through /dev/tty, so it does not depend on where
 * standard input and output lead. A failed step gives nullopt or a default size.
 */
#include "platform/terminal/cursor_query.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/terminal/tty_mode.h"

namespace zz::terminal {

namespace {

// An owned descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<CursorPosition> QueryCursorPosition() {
  Descriptor tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (tty.get() < 0) return std::nullopt;
  // Declared after tty, so it is destroyed first, while the descriptor is still open.
  RawTtyMode raw(tty.get());  // the answer must neither echo nor wait for a line end
  if (!raw.Active()) return std::nullopt;
  if (write(tty.get(), kQueryCursor.data(), kQueryCursor.size()) !=
      static_cast<ssize_t>(kQueryCursor.size())) {
    return std::nullopt;
  }
  using Clock = std::chrono::steady_clock;
  // One deadline covers all reads, so that a trickle of other input cannot extend the wait.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCursorQueryTimeoutMs);
  std::string answer;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd = {tty.get(), POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0) continue;  // a signal; it stays counted for the key source
    if (ready == 0) return std::nullopt;
    char buffer[64];
    ssize_t count = read(tty.get(), buffer, sizeof buffer);
    if (count <= 0) return std::nullopt;
    answer.append(buffer, static_cast<size_t>(count));
    // The answer may arrive in pieces, and an R may be a typed key, so only a complete report ends
    // the wait.
    if (answer.find('R') != std::string::npos) {
      if (std::optional<CursorPosition> position = ParseCursorReport(answer)) return position;
    }
    if (answer.size() > 4096) return std::nullopt;
  }
}

TerminalSize SizeOfTerminal(int fd) {
  winsize size{};
  // A successful call can still report 0 columns or rows; that counts as unknown.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return {size.ws_col, size.ws_row};
  }
  return {};
}

}  // namespace zz::terminal
