#include "platform/hostport/gensio_line.h"

#include <fcntl.h>
#include <poll.h>
#include <gensio/gensio.h>
#include <gensio/sergensio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/hostport/device_claim.h"
#include "platform/hostport/gensio_runtime.h"
#include "platform/hostport/low_latency.h"

namespace zz::hostport {

namespace {

unsigned ParityCode(char parity) {
  switch (parity) {
    case 'E': return SERGENSIO_PARITY_EVEN;
    case 'O': return SERGENSIO_PARITY_ODD;
    case 'M': return SERGENSIO_PARITY_MARK;
    case 'S': return SERGENSIO_PARITY_SPACE;
    default: return SERGENSIO_PARITY_NONE;
  }
}

class GensioLine final : public HostConnection {
 public:
  // `fd`: the device's descriptor, -1 when it has none (network) or it is unknown.
  GensioLine(gensio* io, ConnectionKind kind, int fd, bool pseudoTerminal,
                   std::string description, UucpLock lock)
      : io_(io),
        kind_(kind),
        fd_(fd),
        pseudoTerminal_(pseudoTerminal),
        description_(std::move(description)),
        lock_(std::move(lock)) {
    sio_ = gensio_to_sergensio(io_);
    if (sio_ != nullptr && kind_ == ConnectionKind::kDevice &&
        sergensio_b_alloc(sio_, GensioOs(), &sbio_) != 0) {
      sbio_ = nullptr;
    }
    modemLines_ = sio_ != nullptr;
    // The library's synchronous read and write cost a dozen system calls and a thread
    // signal per call, and the bytes of a serial line come and go a few at a time; a
    // device whose descriptor does not block is read and written directly (the library
    // keeps opening, line settings and closing), and read by the program's own wait,
    // with no reader thread between: a line that brings one byte per read would cost a
    // thread hand-off per byte.
    direct_ = fd_ >= 0 && (fcntl(fd_, F_GETFL) & O_NONBLOCK) != 0;
    if (kind_ == ConnectionKind::kDevice && fd_ >= 0) {
      lowLatency_ = LowLatency::Request(DeviceSerialFlags(fd_), description_,
                                        pseudoTerminal_ ? "" : LatencyTimerPath(description_));
    }
    // Started before any line setting: RFC 2217 answers arrive in-band and are
    // parsed only while a thread reads.
    if (!direct_) reader_ = std::thread([this] { ReadLoop(); });
  }

  ~GensioLine() override { Close(); }

  void Start(ReceiveHandler handler) override {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    handler_ = std::move(handler);
    handlerSet_.notify_all();
  }

  bool Write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      if (closed_.load() || failed_.load()) return false;
      gensiods count = 0;
      int err = gensio_write_s(io_, &count, data, size, nullptr);
      if (err != 0) {
        failed_.store(true);
        return false;
      }
      data += count;
      size -= count;
    }
    return true;
  }

  WriteOutcome WriteAvailable(const uint8_t* data, size_t size) override {
    if (closed_.load() || failed_.load()) return {0, true};
    if (direct_) return WriteToDevice(data, size);
    // The plain write never blocks and takes what the connection has room for; the
    // synchronous one costs its waiter set-up and two signals to the library's thread
    // even when it need not wait.
    gensiods count = 0;
    int err = gensio_write(io_, &count, data, size, nullptr);
    if (err != 0) {
      failed_.store(true);
      return {0, true};
    }
    return {static_cast<size_t>(count), false};
  }

  int ReceiveDescriptor() const override {
    // A dead descriptor polls ready for ever: nobody must wait on it.
    return direct_ && !failed_.load() && !closed_.load() ? fd_ : -1;
  }

  size_t TakeReceived() override {
    std::lock_guard<std::mutex> receiving(receiveMutex_);
    if (!direct_ || closed_.load() || failed_.load()) return 0;
    ReceiveHandler* handler = HandlerIfSet();
    if (handler == nullptr) return 0;  // kept until Start
    uint8_t buffer[1024];
    ssize_t count = 0;
    do {
      count = ::read(fd_, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
      (*handler)(buffer, static_cast<size_t>(count));
      return static_cast<size_t>(count);
    }
    // Nothing after a readiness without hang-up: the bytes went (a flush).
    if ((count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) || (count == 0 && !HungUp())) {
      return 0;
    }
    failed_.store(true);  // the far end is gone (a pty's master closed: EIO)
    return 0;
  }

  TransmitPacing Pacing() const override {
    if (kind_ != ConnectionKind::kDevice) return TransmitPacing::kCharacterTime;
    // A pseudo-terminal has no line: its output queue always reads empty.
    return pseudoTerminal_ || fd_ < 0 ? TransmitPacing::kNone : TransmitPacing::kOutputQueue;
  }

  size_t OutputQueued() override {
    int queued = 0;
    if (fd_ < 0 || closed_.load() || ioctl(fd_, TIOCOUTQ, &queued) != 0) return 0;
    return queued > 0 ? static_cast<size_t>(queued) : 0;
  }

  bool Failed() const override { return failed_.load(); }

  void SetLine(const LineSettings& settings) override {
    std::lock_guard<std::mutex> lock(controlMutex_);
    if (sio_ == nullptr || closed_.load()) return;
    if (settings.baud != 0 && settings.baud != line_.baud) {
      Apply(&sergensio_baud, &sergensio_baud_b, settings.baud);
      line_.baud = settings.baud;
    }
    if (settings.dataBits >= 5 && settings.dataBits <= 8 && settings.dataBits != line_.dataBits) {
      Apply(&sergensio_datasize, &sergensio_datasize_b, settings.dataBits);
      line_.dataBits = settings.dataBits;
    }
    if (settings.parity != line_.parity) {
      Apply(&sergensio_parity, &sergensio_parity_b, ParityCode(settings.parity));
      line_.parity = settings.parity;
    }
    if ((settings.stopBits == 1 || settings.stopBits == 2) && settings.stopBits != line_.stopBits) {
      Apply(&sergensio_stopbits, &sergensio_stopbits_b, settings.stopBits);
      line_.stopBits = settings.stopBits;
    }
  }

  void SetModemLines(bool dtr, bool rts) override {
    std::lock_guard<std::mutex> lock(controlMutex_);
    if (!modemLines_ || closed_.load()) return;
    if (!dtr_ || *dtr_ != dtr) {
      // A pty has no modem lines (ENOTTY): stop trying.
      if (!Apply(&sergensio_dtr, &sergensio_dtr_b, dtr ? SERGENSIO_DTR_ON : SERGENSIO_DTR_OFF)) {
        modemLines_ = false;
        return;
      }
      dtr_ = dtr;
    }
    if (!rts_ || *rts_ != rts) {
      if (!Apply(&sergensio_rts, &sergensio_rts_b, rts ? SERGENSIO_RTS_ON : SERGENSIO_RTS_OFF)) {
        modemLines_ = false;
        return;
      }
      rts_ = rts;
    }
  }

  void Close() override {
    std::lock_guard<std::mutex> lock(closeMutex_);
    if (io_ == nullptr) return;
    {
      std::lock_guard<std::mutex> handlerLock(handlerMutex_);
      closed_.store(true);
      handlerSet_.notify_all();
    }
    // A read under way on another thread ends before the descriptor goes.
    std::lock_guard<std::mutex> receiving(receiveMutex_);
    lowLatency_.Restore();
    if (fd_ >= 0) ReleaseDeviceClaim(fd_);
    // Wakes the reader blocked in gensio_read_s (it returns GE_LOCALCLOSED).
    gensio_close_s(io_);
    if (reader_.joinable()) reader_.join();
    if (sbio_ != nullptr) sergensio_b_free(sbio_);
    sbio_ = nullptr;
    gensio_free(io_);
    io_ = nullptr;
    sio_ = nullptr;
    lock_ = UucpLock();
  }

  std::string Describe() const override { return description_; }
  std::string LineNote() const override { return lowLatency_.Note(); }

 private:
  using AsyncSetter = int (*)(sergensio*, unsigned, sergensio_done, void*);
  using BlockingSetter = int (*)(sergensio_b*, int*);

  // Devices answer at once, so the call waits for the result; an RFC 2217 server's
  // answers are not awaited, because the library in use mismatches answers when
  // several requests are outstanding and one of them is never answered.
  bool Apply(AsyncSetter async, BlockingSetter blocking, unsigned value) {
    if (sbio_ != nullptr) {
      int v = static_cast<int>(value);
      return blocking(sbio_, &v) == 0;
    }
    return async(sio_, value, nullptr, nullptr) == 0;
  }

  WriteOutcome WriteToDevice(const uint8_t* data, size_t size) {
    for (;;) {
      const ssize_t written = ::write(fd_, data, size);
      if (written >= 0) return {static_cast<size_t>(written), false};
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, false};
      failed_.store(true);
      return {0, true};
    }
  }

  void ReadLoop() {
    BlockWakeSignalInThisThread();
    uint8_t buffer[1024];
    for (;;) {
      gensiods count = 0;
      int err = gensio_read_s(io_, &count, buffer, sizeof buffer, nullptr);
      if (err != 0) {
        failed_.store(true);
        return;
      }
      if (count == 0) continue;
      ReceiveHandler* handler = WaitForHandler();
      if (handler == nullptr) return;
      (*handler)(buffer, count);
    }
  }

  bool HungUp() const {
    pollfd line = {fd_, POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR)) != 0;
  }

  ReceiveHandler* HandlerIfSet() {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    return closed_.load() || handler_ == nullptr ? nullptr : &handler_;
  }

  ReceiveHandler* WaitForHandler() {
    std::unique_lock<std::mutex> lock(handlerMutex_);
    handlerSet_.wait(lock, [this] { return handler_ != nullptr || closed_.load(); });
    return closed_.load() ? nullptr : &handler_;
  }

  gensio* io_;
  sergensio* sio_ = nullptr;
  sergensio_b* sbio_ = nullptr;
  const ConnectionKind kind_;
  const int fd_;
  const bool pseudoTerminal_;
  bool direct_ = false;
  const std::string description_;
  UucpLock lock_;
  LowLatency lowLatency_;

  std::mutex receiveMutex_;  // held while a direct read hands bytes on, and at close
  std::mutex handlerMutex_;
  std::condition_variable handlerSet_;
  ReceiveHandler handler_;

  std::mutex controlMutex_;
  // What was last asked of the far side; nothing at first, so that the first
  // settings reach a server whatever its device was left at.
  LineSettings line_{0, 0, '\0', 0};
  bool modemLines_ = false;
  std::optional<bool> dtr_;
  std::optional<bool> rts_;

  std::mutex closeMutex_;
  std::atomic<bool> closed_{false};
  std::atomic<bool> failed_{false};
  std::thread reader_;
};

}  // namespace

std::unique_ptr<HostConnection> MakeGensioLine(gensio* io, ConnectionKind kind, int fd,
                                               bool pseudoTerminal, std::string description,
                                               UucpLock lock) {
  return std::make_unique<GensioLine>(io, kind, fd, pseudoTerminal, std::move(description),
                                      std::move(lock));
}

}  // namespace zz::hostport
