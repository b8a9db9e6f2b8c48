// A pseudo-terminal for the PC to open, with a symbolic link to its slave at a chosen
// path (removed again at the end). The control holds the master; a connection lasts
// from the PC opening the slave to its closing it. The PC's line settings are read
// from the master, which reports what the PC set on the slave.
#pragma once

#include <optional>
#include <string>

#include "sim/platform/sim_signals.h"

namespace zz::sim {

class PtyEndpoint {
 public:
  // Opens the pty and makes the link; on failure `error` says why and ok() is false.
  PtyEndpoint(const std::string& linkPath, std::string& error);
  ~PtyEndpoint();
  PtyEndpoint(const PtyEndpoint&) = delete;
  PtyEndpoint& operator=(const PtyEndpoint&) = delete;

  bool ok() const { return master_ >= 0; }
  int fd() const { return master_; }
  const std::string& slavePath() const { return slave_; }

  // Blocks until the PC has the slave open; false when a signal came first.
  bool WaitForPc(SimSignals& signals);
  // The rate the PC set, in bits per second.
  uint32_t PcRate() const;

 private:
  int master_ = -1;
  int watch_ = -1;  // inotify: tells when the slave is opened
  std::string slave_;
  std::string link_;
};

}  // namespace zz::sim
