// The port driver on a software PC with recording host connections and the drivable clock;
// every port access is traced. Ports left open are closed at the end of a test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "base/testing/fresh_run_state.h"
#include "link/port_table.h"
#include "link/serial_port.h"
#include "platform/pc/testing/recording_host_connection.h"
#include "platform/pc/pc_operations.h"
#include "platform/pc/software_pc.h"

namespace zz {

class SerialPortTest : public ::testing::Test, private zz::testing::FreshRunState {
 protected:
  // May be called again: the earlier PC and its ports are dropped first.
  void Make(pc::PcConfig config = {}) {
    Shutdown();
    config.connect = connections_.Factory();
    pc_ = std::make_unique<pc::SoftwarePc>(std::move(config), clock_);
    use_ = std::make_unique<pc::ScopedPc>(*pc_);
    pc_->SetIoTrace(&trace_);
  }
  ~SerialPortTest() override { Shutdown(); }
  void Shutdown() {
    if (!pc_) return;
    for (PortHandle h = 0; h < kPortCount; ++h) {
      if (PortIsOpen(h)) PortClose(h);
    }
    use_.reset();
    pc_.reset();
    ResetPortTable();
    trace_.Clear();
  }
  // The handle of the port opened; -1, and a failure, when it did not open.
  static PortHandle Opened(std::string_view name, uint16_t vector = 0) {
    PortHandle handle = -1;
    const PortResult result = PortOpen(name, vector, handle);
    EXPECT_EQ(result, PortResult::kOk) << name;
    return handle;
  }
  // Why the port did not open (kOk when it did).
  static PortResult OpenResult(std::string_view name, uint16_t vector = 0) {
    PortHandle handle = -1;
    return PortOpen(name, vector, handle);
  }
  // The line as the program's next wait leaves it: bytes the UART gathered have gone.
  pc::testing::RecordingHostConnection& Com(int number) {
    if (pc_) pc_->DelayMilliseconds(0);
    pc::testing::RecordingHostConnection* com = connections_.Com(number);
    EXPECT_NE(com, nullptr) << "COM" << number << " was never connected";
    return *com;
  }
  // The trace of the UART at `base` and the interrupt controllers, with the values read
  // blanked: what the driver issued, not what the model answered.
  std::vector<pc::IoAccess> Issued(uint16_t base) const {
    std::vector<pc::IoAccess> out;
    for (pc::IoAccess a : trace_.All()) {
      const bool uart = a.port >= base && a.port < base + 8;
      if (!uart && !pc::PicPair::Serves(a.port)) continue;
      if (!a.write) a.value = 0;
      out.push_back(a);
    }
    return out;
  }

  pc::DrivableClock clock_;
  pc::testing::RecordingConnections connections_;
  pc::IoTrace trace_;
  std::unique_ptr<pc::SoftwarePc> pc_;
  std::unique_ptr<pc::ScopedPc> use_;
};

// COM1 open from the start, for what an open port does.
class OpenCom1Test : public SerialPortTest {
 protected:
  void SetUp() override {
    Make();
    ASSERT_EQ(Opened("COM1", 0), 0);
  }
};

// Shorthands for the blanked trace.
inline pc::IoAccess R(uint16_t port) { return pc::In(port, 0); }
inline pc::IoAccess W(uint16_t port, uint8_t value) { return pc::Out(port, value); }

}  // namespace zz
