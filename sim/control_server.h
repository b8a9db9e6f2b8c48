// One connection of the simulated control: blocks from the line become telegrams for
// the services, their answers go back, with the telegram-level faults of the plan
// (unsolicited telegrams, silence) and the quiet time of a reset. Served connection
// after connection by the program; the control's state lives across them.
#pragma once

#include <functional>

#include "sim/control_link.h"
#include "sim/control_services.h"
#include "sim/fault_plan.h"
#include "sim/sim_log.h"
#include "sim/wire_faults.h"

namespace zz::sim {

class ControlServer {
 public:
  // `rate`: the PC's line rate the control answers at (0: any).
  ControlServer(ControlServices& services, const ControlSettings& settings, const FaultPlan& faults,
                uint32_t rate, SimLog& log, LinkTiming timing = {});

  enum class End { kClosed, kStopped };
  // Serves `line` until it closes or a stop is asked for. A stop while
  // `powerCyclePending` says so is a power cycle instead: the control resets and goes on.
  End Serve(ControlLine& line, const std::function<bool()>& powerCyclePending = {});

 private:
  void Reset(ControlLink& link, ControlLink::End& end);

  ControlServices& services_;
  const ControlSettings& settings_;
  const FaultPlan& faults_;
  uint32_t rate_;
  SimLog& log_;
  LinkTiming timing_;
  WireFaults wireFaults_;
  Micros powerCycleAt_ = 0;  // a power cycle to come (0: none)
  int telegrams_ = 0;
};

}  // namespace zz::sim
