// Link tests that run twice: on the scripted port, where the link meets the control
// directly, and on the whole PC side (port driver, UART model, interrupts, drivable
// clock) with the control at the far end of the in-process wire.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/testing/fresh_run_state.h"
#include "link/block_link.h"
#include "link/testing/scripted_link_port.h"
#include "link/testing/scripted_peer.h"
#include "link/telegram_state.h"
#include "link/testing/wire_scripted_control.h"
#include "platform/pc/clock.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz::testing {

enum class LineKind { kScriptedPort, kWire };

inline std::string LineKindName(const ::testing::TestParamInfo<LineKind>& info) {
  return info.param == LineKind::kScriptedPort ? "ScriptedPort" : "Wire";
}

// Whole ticks after `milliseconds` from a tick's start.
inline uint64_t TicksOfMilliseconds(int64_t milliseconds) {
  return static_cast<uint64_t>(pc::TicksAt(milliseconds * pc::kNanosecondsPerMillisecond));
}

class LinkLineFixture : public ::testing::Test, private FreshRunState {
 protected:
  explicit LinkLineFixture(LineKind kind) {
    if (kind == LineKind::kScriptedPort) {
      port_ = std::make_unique<ScriptedLinkPort>(peer);
      usePort_ = std::make_unique<ScopedLinkPort>(*port_);
    } else {
      wire_ = std::make_unique<WireScriptedControl>(peer);
    }
  }
  ~LinkLineFixture() override {
    LinkClose();
    usePort_.reset();
    port_.reset();
    wire_.reset();
  }

  void OpenLink(int32_t baud = 9600) {
    int32_t rate = baud;
    ASSERT_EQ(LinkOpen("COM1", 0, rate, 'N'), kResultOk);
  }
  void ExpectScriptDone() {
    if (wire_) wire_->Settle();
    EXPECT_TRUE(peer.Finished()) << peer.Describe();
  }
  Bytes SentByPc() { return wire_ ? wire_->SentByPc() : port_->SentByPc(); }
  uint64_t Ticks() { return wire_ ? wire_->Ticks() : port_->Ticks(); }
  // The operator presses Escape; the link sees it when it next polls the keyboard.
  void PressEscape() {
    if (wire_) keys.Add(terminal::kEscapeKey);
    EscapeOnScriptedPort();
  }

  // A stop signal (SIGTERM, say), which the link sees as Escape when it next polls the
  // keyboard.
  void SignalStop() {
    keys.AddStopSignal();
    EscapeOnScriptedPort();
  }

  // The scripted port has a keyboard of its own, which gives Escape once the PC idles
  // with nothing received; on the wire the link reads the key source.
  void EscapeOnScriptedPort() {
    if (!wire_) port_->PressEscapeWhenIdle();
  }

  terminal::ScriptedKeys keys;
  terminal::ScopedKeySource useKeys{keys};
  ScriptedPeer peer;

 private:
  std::unique_ptr<ScriptedLinkPort> port_;
  std::unique_ptr<ScopedLinkPort> usePort_;
  std::unique_ptr<WireScriptedControl> wire_;
};

class LinkLineTest : public LinkLineFixture, public ::testing::WithParamInterface<LineKind> {
 protected:
  LinkLineTest() : LinkLineFixture(GetParam()) {}
};

inline const auto kBothLines =
    ::testing::Values(LineKind::kScriptedPort, LineKind::kWire);

#define ZZ_ON_BOTH_LINES(suite)                                                       \
  INSTANTIATE_TEST_SUITE_P(Lines, suite,                                              \
                           ::testing::Values(::zz::testing::LineKind::kScriptedPort,  \
                                             ::zz::testing::LineKind::kWire),         \
                           ::zz::testing::LineKindName)

}  // namespace zz::testing
