// Shared set-up of the link tests: a scripted control on a scripted line, the link
// running on it.
#pragma once

#include <gtest/gtest.h>

#include "base/testing/fresh_run_state.h"
#include "link/block_link.h"
#include "link/testing/scripted_link_port.h"
#include "link/testing/scripted_peer.h"

namespace zz::testing {

class ScriptedLinkTest : public ::testing::Test, private FreshRunState {
 protected:
  void OpenLink(int32_t baud = 9600) {
    int32_t rate = baud;
    ASSERT_EQ(LinkOpen("COM1", 0, rate, 'N'), kResultOk);
  }
  void ExpectScriptDone() { EXPECT_TRUE(peer.Finished()) << peer.Describe(); }

  ScriptedPeer peer;
  ScriptedLinkPort port{peer};
  ScopedLinkPort scope{port};
};

}  // namespace zz::testing
