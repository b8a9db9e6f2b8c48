/*
 * Builds the software PC on the real clock, with OpenHostConnection behind its COM ports, and
 * installs it.
 */
#include "platform/pc/host_pc.h"

#include "platform/hostport/open_host_connection.h"

namespace zz::pc {

namespace {
PcConfig HostConfig() {
  PcConfig config;
  config.connect = [](int com) { return hostport::OpenHostConnection(com); };
  return config;
}
}  // namespace

HostPc::HostPc() : pc_(HostConfig(), clock_), use_(pc_) {}

}  // namespace zz::pc
