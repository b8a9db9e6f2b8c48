// The command line of qmxsim.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sim/control_settings.h"
#include "sim/fault_plan.h"

namespace zz::sim {

enum class LineKind { kNone, kPty, kListen, kDevice };

struct SimOptions {
  std::string root;
  LineKind lineKind = LineKind::kNone;
  std::string linePath;    // --pty PATH, --device PATH
  std::string listenHost;  // --listen HOST:PORT
  int listenPort = 0;
  bool rfc2217 = false;
  uint32_t baud = 9600;
  bool pace = false;
  bool paceByteByByte = false;  // each byte to the PC in a write of its own
  std::string logPath;
  ControlSettings control;
  FaultPlan faults;
  bool help = false;
};

// The options, or a message that says what is wrong with them.
std::variant<SimOptions, std::string> ParseSimOptions(const std::vector<std::string>& args);

std::string SimUsage();

// Every switch the command line takes ("--root", "--pace", ...).
std::vector<std::string> SimSwitchNames();

}  // namespace zz::sim
