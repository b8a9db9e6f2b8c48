/*
 * Moves bytes between a descriptor and the simulated control, through a telnet layer when one is
 * given. ReadByte takes a piece from the system into buffer_ and hands it out byte by byte, and
 * Write succeeds once the system has taken the whole span. Reads and sleeps give up early when the
 * signal flags show a stop or a power cycle; a write does not look at them.
 */
#include "sim/platform/fd_line.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "sim/platform/monotonic_clock.h"

namespace zz::sim {

namespace {

constexpr size_t kReadPiece = 4096;
constexpr Micros kWriteStall = 5'000'000;  // a line that takes nothing for this long is dead
// How long before an exact moment a sleep hands over to watching the clock: a sleep on a
// host whose processor went idle can wake this late.
constexpr Micros kWatchBefore = 150;

// ppoll refuses a negative time, so a deadline already past becomes a zero wait. 1'500'000 gives 1
// s and 500'000'000 ns.
timespec Span(Micros micros) {
  if (micros < 0) micros = 0;
  return {static_cast<time_t>(micros / 1'000'000), static_cast<long>(micros % 1'000'000) * 1000};
}

}  // namespace

FdLine::FdLine(int fd, SimSignals& signals, std::function<uint32_t()> pcRate, TelnetComPort* telnet)
    : fd_(fd), signals_(signals), pcRate_(std::move(pcRate)), telnet_(telnet) {
  if (telnet_ && !WriteRaw(telnet_->Greeting())) closed_ = true;
}

Micros FdLine::Now() { return MonotonicMicros(); }

bool FdLine::Interrupted() const { return signals_.StopRequested() || signals_.PowerCyclePending(); }

uint32_t FdLine::PcRate() {
  if (pcRate_) return pcRate_();
  return telnet_ ? telnet_->baud() : 0;
}

ControlLine::Read FdLine::ReadByte(Micros timeout) {
  const Micros deadline = Now() + timeout;
  for (;;) {
    // Buffered bytes go out before the signal and closed tests, so what came ahead of a hangup is
    // still delivered.
    if (next_ < buffer_.size()) return {Status::kByte, buffer_[next_++], bufferSince_};
    if (Interrupted()) return {Status::kStopped};
    if (closed_) return {Status::kClosed};
    buffer_.clear();
    next_ = 0;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
    const timespec wait = Span(deadline - Now());
    const int ready = ppoll(fds, 2, &wait, nullptr);
    if (ready < 0 && errno != EINTR) return {Status::kClosed};
    if (ready == 0) return {Status::kTimeout};
    if (fds[1].revents & POLLIN) signals_.Take();
    if (fds[0].revents & POLLIN) {
      uint8_t raw[kReadPiece];
      const ssize_t got = read(fd_, raw, sizeof raw);
      bufferSince_ = Now();
      if (got > 0) {
        if (telnet_) {
          Bytes reply;
          telnet_->Take({raw, static_cast<size_t>(got)}, buffer_, reply);
          if (!reply.empty() && !WriteRaw(reply)) closed_ = true;
        } else {
          buffer_.assign(raw, raw + got);
        }
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        closed_ = true;  // end of stream; EIO: the PC closed its end of the pty
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      closed_ = true;
    }
    // Without this, input that yields no data bytes, such as telnet negotiation, could keep the
    // wait going past its deadline. Data, a close or a signal found in this pass is left for the
    // top of the loop to report.
    if (Now() >= deadline && next_ >= buffer_.size() && !closed_ && !Interrupted()) {
      return {Status::kTimeout};
    }
  }
}

bool FdLine::Write(std::span<const uint8_t> bytes) {
  if (!telnet_) return WriteRaw(bytes);
  const Bytes escaped = TelnetComPort::Escape(bytes);
  return WriteRaw(escaped);
}

// Goes on after a short write from where it stopped. The stall limit starts anew with each wait,
// so it bounds one pause and not the whole write.
bool FdLine::WriteRaw(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) return false;
    pollfd out = {fd_, POLLOUT, 0};
    const timespec wait = Span(kWriteStall);
    if (ppoll(&out, 1, &wait, nullptr) <= 0 || (out.revents & (POLLERR | POLLNVAL))) return false;
  }
  return true;
}

bool FdLine::SleepUntil(Micros time) {
  for (;;) {
    if (Interrupted()) return false;
    const Micros left = time - Now();
    if (left <= 0) return true;
    pollfd fds[1] = {{signals_.fd(), POLLIN, 0}};
    const timespec wait = Span(left);
    if (ppoll(fds, 1, &wait, nullptr) > 0) signals_.Take();
  }
}

// Sleeps until 150 us before the moment, then spins on the clock, so the processor is busy for
// that last stretch.
bool FdLine::SleepUntilExactly(Micros time) {
  if (!SleepUntil(time - kWatchBefore)) return false;
  while (Now() < time) {
    if (Interrupted()) return false;
  }
  return true;
}

}  // namespace zz::sim
