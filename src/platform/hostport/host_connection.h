// The host side of an emulated COM port: where the bytes that the UART model sends go
// and where the bytes it receives come from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zz::hostport {

struct LineSettings {
  uint32_t baud = 9600;
  int dataBits = 8;
  char parity = 'N';  // 'N', 'E', 'O', 'M', 'S'
  int stopBits = 1;
};

class HostConnection {
 public:
  using ReceiveHandler = std::function<void(const uint8_t* data, size_t size)>;
  virtual ~HostConnection() = default;

  // Starts delivering received bytes to `handler`, on a reader thread of the connection.
  virtual void Start(ReceiveHandler handler) = 0;
  // Sends bytes; false when the connection failed.
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // Applies line settings where the connection supports them (no effect elsewhere).
  virtual void SetLine(const LineSettings& settings) = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;
  // Stops the reader thread and closes; idempotent. The destructor closes too.
  virtual void Close() = 0;
  // What the connection is, for messages ("/dev/ttyUSB0", "rfc2217 127.0.0.1:2000").
  virtual std::string Describe() const = 0;
};

}  // namespace zz::hostport
