// qmxsim: the simulated control, served over a pseudo-terminal, TCP (raw or RFC 2217)
// or a serial device until SIGINT or SIGTERM.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/control_file_system.h"
#include "sim/control_server.h"
#include "sim/control_services.h"
#include "sim/paced_line.h"
#include "sim/platform/device_endpoint.h"
#include "sim/platform/fd_line.h"
#include "sim/platform/monotonic_clock.h"
#include "sim/platform/pty_endpoint.h"
#include "sim/platform/sim_signals.h"
#include "sim/platform/tcp_endpoint.h"
#include "sim/sim_options.h"
#include "sim/telnet_com_port.h"
#include "sim/text_log.h"

namespace zz::sim {
namespace {

// Parses the switches, sets up signals, log and file system, then serves the simulated control on
// one kind of line until a stop. Main builds these objects in order and lends them by reference to
// Program, so they must outlive it. The Run method for the chosen line kind opens its endpoint,
// prints a ready line and passes each connection to Serve, one at a time. The services and the
// server belong to Program, not to a connection, so the same two objects serve each connection in
// turn.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

int Fail(const std::string& message) {
  std::cerr << "qmxsim: " << message << "\n";
  return kExitFailure;
}

void Ready(const std::string& where) {
  // std::endl flushes, so a process that reads this through a pipe sees the line at once and knows
  // it can connect.
  std::cout << "ready " << where << std::endl;
}

class Program {
 public:
  Program(const SimOptions& options, SimSignals& signals, SimLog& log, ControlFileSystem& files)
      : options_(options),
        signals_(signals),
        log_(log),
        services_(files, options.control, options.faults, log),
        server_(services_, options.control, options.faults, options.baud, log) {}

  // Serves one connection; false when the program is to end.
  bool Serve(ControlLine& raw, const std::string& what) {
    log_.Note("connection: " + what);
    std::optional<PacedLine> paced;
    if (options_.pace) {
      // Telegram lines that the log holds back while pacing are written by this side work, at
      // moments when it does not delay an answer.
      paced.emplace(raw, options_.baud, options_.paceByteByByte, [this] { log_.Flush(); });
    }
    ControlLine& line = paced ? static_cast<ControlLine&>(*paced) : raw;
    const ControlServer::End end =
        server_.Serve(line, [this] { return signals_.TakePowerCycle(); });
    log_.Note(end == ControlServer::End::kClosed ? "connection ended" : "stopped");
    // Both tests are needed: a stop can arrive just as the PC closes the line, and the caller must
    // not wait for another connection then.
    return end == ControlServer::End::kClosed && !signals_.StopRequested();
  }

  int RunPty() {
    std::string error;
    PtyEndpoint pty(options_.linePath, error);
    if (!pty.ok()) return Fail(error);
    Ready("pty " + options_.linePath + " -> " + pty.slavePath());
    while (pty.WaitForPc(signals_)) {
      FdLine line(pty.fd(), signals_, [&pty] { return pty.PcRate(); }, nullptr);
      if (!Serve(line, "the PC opened " + pty.slavePath())) break;
    }
    return 0;
  }

  int RunListen() {
    std::string error;
    TcpEndpoint listener(options_.listenHost, options_.listenPort, error);
    if (!listener.ok()) return Fail(error);
    Ready((options_.rfc2217 ? "rfc2217 " : "tcp ") + listener.where());
    for (;;) {
      const int fd = listener.Accept(signals_);
      if (fd < 0) break;
      // Closes the descriptor at the end of each round. FdLine leaves it open, and being declared
      // later it is destroyed first.
      OwnedFd connection(fd);
      std::optional<TelnetComPort> telnet;
      // Made anew for each connection, so no negotiated settings carry over from the previous PC.
      if (options_.rfc2217) telnet.emplace();
      FdLine line(fd, signals_, {}, telnet ? &*telnet : nullptr);
      if (!Serve(line, "a PC connected to " + listener.where())) break;
    }
    return 0;
  }

  int RunDevice() {
    std::string error;
    DeviceEndpoint device(options_.linePath, options_.baud, error);
    if (!device.ok()) return Fail(error);
    Ready("device " + options_.linePath);
    FdLine line(device.fd(), signals_, {}, nullptr);
    // The result is not needed: a device is served once, and the program ends when that connection
    // does.
    Serve(line, options_.linePath);
    return 0;
  }

 private:
  const SimOptions& options_;
  SimSignals& signals_;
  SimLog& log_;
  // Must stay declared before server_, whose constructor takes it.
  ControlServices services_;
  ControlServer server_;
};

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = ParseSimOptions(args);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    std::cerr << "qmxsim: " << *message << "\n(qmxsim --help lists the switches)\n";
    return kExitUsage;
  }
  const SimOptions& options = std::get<SimOptions>(parsed);
  if (options.help) {
    std::cout << SimUsage();
    return 0;
  }
  if (options.pace) SharpenSleeps();
  // Blocks the signals for this thread, so it has to come before any other thread starts.
  SimSignals signals;
  if (!signals.ok()) return Fail("cannot take the signals");

  // Declared before textLog, which writes to it, and so destroyed after it.
  std::ofstream logFile;
  NullLog quiet;
  std::unique_ptr<TextLog> textLog;
  if (!options.logPath.empty()) {
    logFile.open(options.logPath, std::ios::app);
    if (!logFile) return Fail("cannot write the log " + options.logPath);
    textLog = std::make_unique<TextLog>(logFile, LogTimeStamp);
    if (options.pace) textLog->HoldTelegramLines();
  }
  SimLog& log = textLog ? static_cast<SimLog&>(*textLog) : quiet;

  // An optional lets the construction sit inside the try while the object lives on to the end of
  // Main.
  std::optional<ControlFileSystem> files;
  try {
    files.emplace(options.root);
  } catch (const std::filesystem::filesystem_error& e) {
    return Fail("cannot serve " + options.root + ": " + e.code().message());
  }
  Program program(options, signals, log, *files);
  switch (options.lineKind) {
    case LineKind::kPty: return program.RunPty();
    case LineKind::kListen: return program.RunListen();
    case LineKind::kDevice: return program.RunDevice();
    case LineKind::kNone: break;
  }
  return kExitUsage;
}

}  // namespace
}  // namespace zz::sim

int main(int argc, char** argv) { return zz::sim::Main(argc, argv); }
