/*
 * Builds the configuration of a real run's PC and constructs the PC from it.
 */
#include "platform/pc/host_pc.h"

#include "platform/hostport/open_host_connection.h"

namespace zz::pc {

namespace {
PcConfig HostConfig(IrqWiring wiring) {
  PcConfig config;
  config.connect = [](int com) { return hostport::OpenHostConnection(com); };
  // Anything out of range is dropped, so irq stays -1, the standard wiring.
  if (wiring.comNumber >= 1 && wiring.comNumber <= 4 && wiring.irq > 0 && wiring.irq < 16) {
    config.com[wiring.comNumber - 1].irq = wiring.irq;
  }
  return config;
}
}  // namespace

HostPc::HostPc(IrqWiring wiring) : pc_(HostConfig(wiring), clock_), use_(pc_) {}

}  // namespace zz::pc
