#include "sim/platform/pty_endpoint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace zz::sim {
namespace {

using namespace std::chrono_literals;

// The PC counts as connected only once it opens the slave, and again after each
// close only at its next open: a connection seen before the PC opens would let a
// caller waiting for it go on too early.
TEST(PtyEndpointTest, ThePcCountsAsConnectedOnlyWhileItHasTheSlaveOpen) {
  char pattern[] = "/tmp/zz_pty_endpoint_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string link = (dir / "com").string();
  SimSignals signals;
  ASSERT_TRUE(signals.ok());
  {
    std::string error;
    PtyEndpoint pty(link, error);
    ASSERT_TRUE(pty.ok()) << error;
    for (int round = 0; round < 2; ++round) {
      std::future<bool> opened =
          std::async(std::launch::async, [&] { return pty.WaitForPc(signals); });
      EXPECT_EQ(opened.wait_for(300ms), std::future_status::timeout)
          << "connected in round " << round << " before the PC opened the slave";
      const int pc = open(link.c_str(), O_RDWR | O_NOCTTY);
      ASSERT_GE(pc, 0);
      ASSERT_EQ(opened.wait_for(10s), std::future_status::ready);
      EXPECT_TRUE(opened.get());
      close(pc);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zz::sim
