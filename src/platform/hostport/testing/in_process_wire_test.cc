/*
 * Exercises a simulated line that lives inside the test process. One end, `wire.pc`, delivers
 * incoming bytes through the handler passed to Start. The other, `wire.peer`, is either read on
 * demand with Receive and ReceiveExactly or switched to a callback with StartReceiving.
 * ByteCollector gathers what the handler gets, and waits on it end early once enough bytes are
 * there.
 */
#include "platform/hostport/testing/in_process_wire.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/hostport/testing/pty_pair.h"

namespace zz::hostport {
namespace {

using testing::AllByteValues;
using testing::ByteCollector;
using testing::kPatience;
using namespace std::chrono_literals;

TEST(InProcessWireTest, CarriesBytesBothWaysInOrder) {
  Wire wire = MakeInProcessWire("sim wire");
  EXPECT_EQ(wire.pc->Describe(), "sim wire");
  // Sent before Start: kept for the handler.
  ASSERT_TRUE(wire.peer->Send("\x10\x30"));
  ByteCollector received;
  wire.pc->Start(received.Handler());
  ASSERT_TRUE(wire.peer->Send(AllByteValues()));
  std::vector<uint8_t> expected = {0x10, 0x30};
  expected.insert(expected.end(), 256, 0);
  // The temporary vector lives until the end of this statement, so its begin() stays valid during
  // the copy. Calling AllByteValues() again for an end() would give an iterator into a different
  // vector.
  std::copy_n(AllByteValues().begin(), 256, expected.begin() + 2);
  EXPECT_EQ(received.WaitFor(258, kPatience), expected);

  std::vector<uint8_t> bytes = AllByteValues();
  ASSERT_TRUE(wire.pc->Write(bytes.data(), 100));
  ASSERT_TRUE(wire.pc->Write(bytes.data() + 100, 156));
  EXPECT_EQ(wire.peer->Receive(10, kPatience).size(), 10u);
  // The writes of 100 and 156 bytes add up to 256, so taking 10 leaves 246.
  EXPECT_EQ(wire.peer->Pending(), 246u);
  std::vector<uint8_t> rest = wire.peer->ReceiveExactly(246, kPatience);
  EXPECT_EQ(rest, std::vector<uint8_t>(bytes.begin() + 10, bytes.end()));
  EXPECT_TRUE(wire.peer->Receive(1, 0ms).empty());
}

TEST(InProcessWireTest, PeerSeesLineSettingsAndModemLines) {
  Wire wire = MakeInProcessWire();
  EXPECT_FALSE(wire.peer->Dtr());
  wire.pc->SetLine({19200, 8, 'N', 1});
  wire.pc->SetLine({19200, 8, 'N', 1});  // no change
  wire.pc->SetLine({2400, 7, 'E', 2});
  EXPECT_EQ(wire.peer->Line(), (LineSettings{2400, 7, 'E', 2}));
  // The first setting and the switch to 2400 count; the repeat does not.
  EXPECT_EQ(wire.peer->LineChanges(), 2u);
  wire.pc->SetModemLines(true, false);
  EXPECT_TRUE(wire.peer->Dtr());
  EXPECT_FALSE(wire.peer->Rts());

  // A peer on another thread sees the rate set before the byte that follows it.
  std::thread pc([&] {
    wire.pc->SetLine({38400, 8, 'N', 1});
    const uint8_t enq = 0x05;
    wire.pc->Write(&enq, 1);
  });
  // Taking the byte first orders the threads: the rate was set before the write, so the next
  // checks need no waiting.
  std::vector<uint8_t> enq = wire.peer->ReceiveExactly(1, kPatience);
  EXPECT_EQ(enq, std::vector<uint8_t>{0x05});
  EXPECT_EQ(wire.peer->Line().baud, 38400u);
  EXPECT_TRUE(wire.peer->WaitForLine([](const LineSettings& s) { return s.baud == 38400; }, 0ms));
  pc.join();
}

TEST(InProcessWireTest, PushModeAnswersFromThePeersThread) {
  Wire wire = MakeInProcessWire();
  // A peer that answers every ENQ with DLE '0', as a control does.
  wire.peer->StartReceiving([&](const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == 0x05) wire.peer->Send("\x10\x30");
    }
  });
  ByteCollector received;
  wire.pc->Start(received.Handler());
  const uint8_t enq[] = {0x05, 0x05};
  ASSERT_TRUE(wire.pc->Write(enq, 2));
  // Both ENQs may reach the peer in one call or two; its loop answers each with two bytes, giving
  // four.
  EXPECT_EQ(received.WaitFor(4, kPatience), (std::vector<uint8_t>{0x10, 0x30, 0x10, 0x30}));
}

TEST(InProcessWireTest, ClosingEitherEndEndsTheLine) {
  Wire wire = MakeInProcessWire();
  ByteCollector received;
  wire.pc->Start(received.Handler());
  wire.peer->Disconnect();
  const uint8_t byte = 0x04;
  EXPECT_FALSE(wire.pc->Write(&byte, 1));

  Wire other = MakeInProcessWire();
  other.pc->Start(received.Handler());
  other.pc->Close();
  // A second Close must be harmless.
  other.pc->Close();
  EXPECT_TRUE(other.peer->PcClosed());
  EXPECT_FALSE(other.peer->Send("x"));
  EXPECT_TRUE(other.peer->Receive(1, kPatience).empty());  // returns at once: closed
}

}  // namespace
}  // namespace zz::hostport
