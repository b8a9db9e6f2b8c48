// A serial line inside the process, for tests and for running the simulated control
// in-process: one end is the PC's HostConnection, the other a peer that sends bytes,
// waits for bytes and sees the line settings and modem lines the PC set.
//
// Bytes travel in order and unchanged. The PC end delivers received bytes on its own
// reader thread, as a real connection does. Thread-safe on both ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/hostport/host_connection.h"

namespace zz::hostport {

struct WireState;
class WirePump;

class WirePeer {
 public:
  using Wait = std::chrono::milliseconds;
  using ReceiveHandler = HostConnection::ReceiveHandler;

  explicit WirePeer(std::shared_ptr<WireState> state);
  ~WirePeer();
  WirePeer(const WirePeer&) = delete;
  WirePeer& operator=(const WirePeer&) = delete;

  // Sends bytes to the PC; false once either end is closed.
  bool Send(const uint8_t* data, size_t size);
  bool Send(const std::vector<uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }
  bool Send(std::string_view bytes);

  // Up to `max` bytes the PC sent, as soon as there is at least one; empty when none
  // came within `wait` or the PC end is closed.
  std::vector<uint8_t> Receive(size_t max, Wait wait);
  // Exactly `count` bytes, or fewer when the wait ran out first.
  std::vector<uint8_t> ReceiveExactly(size_t count, Wait wait);
  size_t Pending() const;

  // Push mode, for a simulated control: bytes from the PC go to `handler` on a thread of
  // the peer instead of to Receive. Called once.
  void StartReceiving(ReceiveHandler handler);

  LineSettings Line() const;
  bool Dtr() const;
  bool Rts() const;
  unsigned LineChanges() const;  // SetLine calls that changed something
  // Waits until the PC's line settings satisfy `condition`.
  bool WaitForLine(const std::function<bool(const LineSettings&)>& condition, Wait wait) const;

  // Pulls the plug: the PC's writes fail from now on, as on a dead connection.
  void Disconnect();
  bool PcClosed() const;

 private:
  std::shared_ptr<WireState> state_;
  std::unique_ptr<WirePump> pump_;
};

struct Wire {
  std::unique_ptr<HostConnection> pc;
  std::unique_ptr<WirePeer> peer;
};

// `description` is what the PC end's Describe gives.
Wire MakeInProcessWire(std::string description = "in-process wire");

}  // namespace zz::hostport
