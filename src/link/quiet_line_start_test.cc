// A connection that starts after quiet: what a control still sends of a killed run's
// exchange is read away before the first ENQ, within a bound.
#include <gtest/gtest.h>

#include <optional>

#include "base/testing/fresh_run_state.h"
#include "link/block_link.h"
#include "link/testing/scripted_link_port.h"
#include "link/testing/scripted_peer.h"

namespace zz::testing {
namespace {

// A control still busy with an old exchange: `leftovers` bytes, one every `spacing`
// ticks from the start; it answers ENQ with DLE '0' and notes when the first came.
class BusyControl : public PeerEnd {
 public:
  BusyControl(int leftovers, uint32_t spacing) : leftovers_(leftovers), spacing_(spacing) {}
  void Attach(ScriptedLinkPort& port) { port_ = &port; }
  void Start(PeerTransport& transport) override {
    for (int i = 0; i < leftovers_; ++i) transport.DeliverToPc({0x5A}, spacing_ * static_cast<uint32_t>(i));
  }
  void OnByteFromPc(uint8_t byte, PeerTransport& transport) override {
    if (byte != 0x05) return;
    if (!firstEnqTick) firstEnqTick = port_->Ticks();
    transport.DeliverToPc({0x10, '0'}, 0);
  }
  bool Idle() const override { return true; }

  std::optional<uint64_t> firstEnqTick;

 private:
  int leftovers_;
  uint32_t spacing_;
  ScriptedLinkPort* port_ = nullptr;
};

struct QuietCase {
  const char* what;
  int leftovers;
  uint32_t spacing;
  LineStart start;
  uint64_t notBefore;  // ticks
  uint64_t notAfter;
};

class QuietLineStartTest : public ::testing::TestWithParam<QuietCase>, private FreshRunState {};

TEST_P(QuietLineStartTest, FirstEnqWaitsForTheQuietLineWithinTheBound) {
  const QuietCase& c = GetParam();
  // The rate search can find the control only once it has fallen quiet.
  const bool fallsQuiet = c.start == LineStart::kAfterQuiet && c.leftovers * c.spacing < c.notAfter;
  for (const int32_t given : {9600, 0}) {
    if (given == 0 && !fallsQuiet) continue;
    SCOPED_TRACE(given == 0 ? "rate search" : "rate given");
    BusyControl control(c.leftovers, c.spacing);
    ScriptedLinkPort port(control);
    control.Attach(port);
    ScopedLinkPort scope(port);
    int32_t baud = given;
    ASSERT_EQ(LinkOpen("COM1", 0, baud, 'N', c.start), kResultOk);
    const uint64_t ready = given == 0 ? control.firstEnqTick.value_or(0) : port.Ticks();
    EXPECT_GE(ready, c.notBefore);
    EXPECT_LE(ready, c.notAfter);
    if (fallsQuiet) {
      EXPECT_TRUE(LinkInputEmpty());  // nothing of the old exchange is left to be read
    }
  }
}

// A sender waits up to three times 54 ticks for its acknowledgement: a line that carried
// bytes must stay quiet for longer than that. The bound is 20 seconds (360 ticks).
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietLineStartTest,
    ::testing::Values(
        QuietCase{"quiet line: at once", 0, 1, LineStart::kAfterQuiet, 0, 5},
        QuietCase{"rest of a block", 300, 0, LineStart::kAfterQuiet, 180, 185},
        QuietCase{"block, then an ENQ after each acknowledgement wait", 3, 54,
                  LineStart::kAfterQuiet, 108 + 180, 108 + 185},
        QuietCase{"a control that keeps sending", 2000, 1, LineStart::kAfterQuiet, 360, 365},
        QuietCase{"not asked for", 300, 1, LineStart::kAtOnce, 0, 1}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace zz::testing
