// The host side of an emulated COM port: where the bytes that the UART model sends go
// and where the bytes it receives come from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zz::hostport {

struct LineSettings {
  uint32_t baud = 9600;
  int dataBits = 8;
  char parity = 'N';  // 'N', 'E', 'O', 'M', 'S'
  int stopBits = 1;

  bool operator==(const LineSettings&) const = default;
};

// How the departure of a written byte from the line can be known.
enum class TransmitPacing {
  kNone,           // no line behind it (pseudo-terminal, in-process wire): gone once written
  kOutputQueue,    // a serial device: gone when the kernel's output queue has sent it
  kCharacterTime,  // a network serial server: gone one character time at the line's rate later
};

// What a write that does not wait for room achieved.
struct WriteOutcome {
  size_t taken = 0;
  bool failed = false;  // the connection is dead: nothing more will be taken
};

class HostConnection {
 public:
  using ReceiveHandler = std::function<void(const uint8_t* data, size_t size)>;
  virtual ~HostConnection() = default;

  // Starts delivering received bytes to `handler`: on a reader thread of the connection,
  // or, for a connection with a receive descriptor, in TakeReceived on the caller's
  // thread. Bytes that arrived before are kept and delivered first. Called once; the
  // handler must not call Close (Close waits for the reader thread).
  virtual void Start(ReceiveHandler handler) = 0;
  // A connection that has no reader thread of its own: a descriptor that polls readable
  // when bytes (or a hang-up) came, so that the program's own wait takes them and no
  // thread hand-off costs a wake-up per read; -1 for a connection that delivers on a
  // thread of its own, and once the connection is dead or closed.
  virtual int ReceiveDescriptor() const { return -1; }
  // Takes what came in without waiting and hands it to the handler given to Start, on
  // the calling thread (connections with a receive descriptor; nothing elsewhere).
  // Gives the number of bytes handed on.
  virtual size_t TakeReceived() { return 0; }
  // Sends bytes; false when the connection failed (far end gone, line dead, closed).
  // Write, SetLine and SetModemLines are called from one thread at a time.
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // Hands over what fits without waiting for room (a device or server that stops
  // draining must not block the caller). Connections that never block just write.
  virtual WriteOutcome WriteAvailable(const uint8_t* data, size_t size) {
    return Write(data, size) ? WriteOutcome{size, false} : WriteOutcome{0, true};
  }
  virtual TransmitPacing Pacing() const { return TransmitPacing::kNone; }
  // Bytes written that the kernel has not sent yet (kOutputQueue only).
  virtual size_t OutputQueued() { return 0; }
  // True once the connection is dead (far end gone, device unplugged, a write failed):
  // only closing it and opening anew can help.
  virtual bool Failed() const { return false; }
  // Applies line settings where the connection supports them (no effect elsewhere).
  virtual void SetLine(const LineSettings& settings) = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;
  // Stops the reader thread and closes; idempotent. The destructor closes too.
  virtual void Close() = 0;
  // What the connection is, for messages ("/dev/ttyUSB0", "rfc2217 127.0.0.1:2000").
  virtual std::string Describe() const = 0;
  // What slows the line down and how to help it, for the wire trace ("" when nothing).
  virtual std::string LineNote() const { return {}; }
};

// What opening a connection gives: the connection, or why there is none (a message
// that names the device, e.g. "/dev/ttyS0 is in use by process 812 (lock file ...)").
struct OpenResult {
  std::unique_ptr<HostConnection> connection;
  std::string error;

  explicit operator bool() const { return connection != nullptr; }
  static OpenResult Failure(std::string message) { return {nullptr, std::move(message)}; }
};

}  // namespace zz::hostport
