#include "link/serial_port.h"

#include <gtest/gtest.h>

#include "link/port_line.h"
#include "link/testing/serial_port_fixture.h"
#include "platform/pc/transmitter.h"

namespace zz {


// The port driver on host connections that fail, stall or take time to send: a dead
// connection is opened anew by the next open of the port, a stalled one cannot hold
// the program, and the transmitter is ready only when the line has sent the byte.
namespace {

using hostport::TransmitPacing;

constexpr uint16_t kCom1Lsr = 0x3F8 + 5;
constexpr uint8_t kThrEmpty = 0x20;
constexpr uint8_t kTransmitterIdle = 0x40;

class PortHostLineTest : public OpenCom1Test {
 protected:
  uint8_t TransmitterBits() { return pc::IoRead8(kCom1Lsr) & (kThrEmpty | kTransmitterIdle); }
};

TEST_F(PortHostLineTest, ARefusedConnectionIsTriedAgainByTheNextOpen) {
  ASSERT_EQ(PortClose(0), PortResult::kOk);
  Make();
  connections_.Refuse(1, "cannot connect to rfc2217 127.0.0.1:2000: connection refused");
  const int opens = connections_.Opens(1);
  EXPECT_EQ(OpenResult("COM1", 0), PortResult::kNotUsable);
  connections_.Accept(1);  // the server is back
  clock_.AdvanceTicks(1);
  EXPECT_EQ(Opened("COM1", 0), 0);
  EXPECT_EQ(connections_.Opens(1), opens + 2);
  EXPECT_EQ(pc_->ConnectionError(1), "");
}

TEST_F(PortHostLineTest, ADeadConnectionIsOpenedAnewByCloseAndOpen) {
  ASSERT_EQ(PortSetLine(0, 4800, 8, 'N', 1), PortResult::kOk);
  Com(1).FailWrites();
  EXPECT_EQ(PortPutChar(0, 'a'), PortResult::kOk);
  EXPECT_EQ(PortPutChar(0, 'b'), PortResult::kTransmitterStuck) << "the refused byte never left";
  ASSERT_EQ(PortClose(0), PortResult::kOk);
  ASSERT_EQ(Opened("COM1", 0), 0);
  EXPECT_EQ(connections_.Closes(1), 1);
  ASSERT_EQ(connections_.Opens(1), 2);
  pc::testing::RecordingHostConnection& fresh = Com(1);
  ASSERT_FALSE(fresh.Lines().empty());
  EXPECT_EQ(fresh.Lines().back().baud, 4800u) << "the new connection runs the line as set";
  EXPECT_EQ(PortPutChar(0, 'c'), PortResult::kOk);
  EXPECT_EQ(fresh.TakeSent(), std::vector<uint8_t>{'c'}) << "the refused byte is not sent later";
  EXPECT_EQ(pc_->ConnectionError(1), "");
}

TEST_F(PortHostLineTest, AHealthyConnectionStaysOpenAcrossCloseAndOpen) {
  ASSERT_EQ(PortClose(0), PortResult::kOk);
  ASSERT_EQ(Opened("COM1", 0), 0);
  EXPECT_EQ(connections_.Opens(1), 1);
  EXPECT_EQ(connections_.Closes(1), 0);
}

TEST_F(PortHostLineTest, AConnectionThatStopsDrainingEndsTheSendWithinTheLimit) {
  Com(1).Stall(true);
  EXPECT_EQ(PortPutChar(0, 'a'), PortResult::kOk) << "the byte waits in the holding register";
  const int64_t start = pc::TicksAt(clock_.Now());
  EXPECT_EQ(PortPutChar(0, 'b'), PortResult::kTransmitterStuck);
  EXPECT_EQ(pc::TicksAt(clock_.Now()) - start, kTransmitWaitTicks);
  EXPECT_TRUE(Com(1).TakeSent().empty());
  Com(1).Stall(false);
  EXPECT_EQ(PortPutChar(0, 'c'), PortResult::kOk);
  EXPECT_EQ(Com(1).TakeSent(), (std::vector<uint8_t>{'a', 'c'}));
}

struct PacingCase {
  const char* name;
  TransmitPacing pacing;
  int32_t baud;
  int dataBits;
  char parity;
  int stopBits;
  int64_t characterTime;  // what each byte adds to the send
  int64_t fifo;           // bytes handed on ahead of the line: a FIFO's worth, at most 20 ms
};

class PortPacingTest : public PortHostLineTest,
                       public ::testing::WithParamInterface<PacingCase> {};

// A telegram of 256 bytes takes its line time on the drivable clock where the
// connection has a line, and no time at all where it has none.
TEST_P(PortPacingTest, SendingTakesTheLineTimeOfTheBytes) {
  const PacingCase& c = GetParam();
  Com(1).SetPacing(c.pacing);
  ASSERT_EQ(PortSetLine(0, c.baud, static_cast<int16_t>(c.dataBits), c.parity,
                        static_cast<int16_t>(c.stopBits)),
            PortResult::kOk);
  const int64_t start = clock_.Now();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(PortPutChar(0, static_cast<uint8_t>(i)), PortResult::kOk);
  const int64_t spent = clock_.Now() - start;
  EXPECT_EQ(Com(1).TakeSent().size(), 256u) << "the last byte is handed on as it is written";
  if (c.characterTime == 0) {
    EXPECT_EQ(TransmitterBits(), kThrEmpty | kTransmitterIdle);
    return;
  }
  // The FIFO fills at once and is topped up whenever half of it has left.
  EXPECT_GE(spent, (256 - c.fifo) * c.characterTime);
  EXPECT_LE(spent, (256 - c.fifo / 2) * c.characterTime);
  // Back to back: the last byte leaves 256 character times after the first went.
  clock_.Advance(start + 256 * c.characterTime - 1 - clock_.Now());
  EXPECT_EQ(TransmitterBits() & kTransmitterIdle, 0) << "the last byte is still on the line";
  clock_.Advance(1);
  EXPECT_EQ(TransmitterBits(), kThrEmpty | kTransmitterIdle);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PortPacingTest,
    ::testing::Values(
        PacingCase{"pty", TransmitPacing::kNone, 300, 8, 'N', 1, 0, 0},
        PacingCase{"server300_8N1", TransmitPacing::kCharacterTime, 300, 8, 'N', 1,
                   10 * pc::kNanosecondsPerSecond / 300, 2},
        PacingCase{"server1200_7E2", TransmitPacing::kCharacterTime, 1200, 7, 'E', 2,
                   11 * pc::kNanosecondsPerSecond / 1200, 2},
        PacingCase{"server115200_8N1", TransmitPacing::kCharacterTime, 115200, 8, 'N', 1,
                   10 * pc::kNanosecondsPerSecond / 115200, 64}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

// A device whose output queue stops draining (flow control held, adapter hung) takes a
// FIFO's worth and then ends the send within the limit, as a UART that never empties.
TEST_F(PortHostLineTest, ADeviceThatStopsDrainingEndsTheSendWithinTheLimit) {
  Com(1).SetPacing(TransmitPacing::kOutputQueue);
  ASSERT_EQ(PortSetLine(0, 115200, 8, 'N', 1), PortResult::kOk);
  const int64_t start = pc::TicksAt(clock_.Now());
  PortResult result = PortResult::kOk;
  int sent = 0;
  while (sent < 100 && (result = PortPutChar(0, 'x')) == PortResult::kOk) ++sent;
  EXPECT_EQ(result, PortResult::kTransmitterStuck);
  EXPECT_EQ(sent, 16);
  EXPECT_EQ(pc::TicksAt(clock_.Now()) - start, kTransmitWaitTicks);
  EXPECT_EQ(Com(1).TakeSent().size(), 16u);
}

TEST_F(PortHostLineTest, ADeviceTransmitterIsIdleWhenTheKernelQueueHasSentTheBytes) {
  Com(1).SetPacing(TransmitPacing::kOutputQueue);
  ASSERT_EQ(PortSetLine(0, 9600, 8, 'N', 1), PortResult::kOk);
  EXPECT_EQ(PortPutChar(0, 'a'), PortResult::kOk);
  EXPECT_EQ(PortPutChar(0, 'b'), PortResult::kOk);
  EXPECT_EQ(Com(1).TakeSent(), (std::vector<uint8_t>{'a', 'b'})) << "both fit the FIFO";
  clock_.Advance(2 * pc::CharacterTime({9600, 8, 'N', 1}));
  EXPECT_EQ(TransmitterBits(), kThrEmpty) << "the character times are over, the queue still holds them";
  Com(1).EmptyOutputQueue();
  EXPECT_EQ(TransmitterBits(), kThrEmpty | kTransmitterIdle);
}

}  // namespace

}  // namespace zz
