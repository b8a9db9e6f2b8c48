/*
 * Drives UartModel as a program and a line would, through register accesses and received bytes,
 * and checks the values read back and the effects handed out. The fixture holds a 16550A with the
 * default power-on registers; tests outside it build their own model to vary the kind or the
 * trigger level. The order of steps matters, because reading IIR, LSR, MSR or the data register
 * can change the model.
 */
#include "platform/pc/uart_model.h"

#include <gtest/gtest.h>

namespace zz::pc {
namespace {

class UartModelTest : public ::testing::Test {
 protected:
  uint8_t Read(int offset) { return uart_.Read(offset, effects_); }
  // Starts from empty effects, so effects_ shows just what the last write asked for.
  void Write(int offset, uint8_t value) {
    effects_ = {};
    uart_.Write(offset, value, effects_);
  }
  UartModel uart_{UartKind::k16550A, UartPowerOn{}};
  UartEffects effects_;
};

TEST_F(UartModelTest, DivisorLatchSharesOffsetsZeroAndOne) {
  Write(kUartLcr, 0x83);
  EXPECT_EQ(Read(kUartData), 12);
  EXPECT_EQ(Read(kUartIer), 0);
  Write(kUartData, 0x06);
  Write(kUartIer, 0x01);
  EXPECT_FALSE(effects_.line) << "nothing is applied while the latch is selected";
  Write(kUartLcr, 0x1B);  // 7 data bits, even parity
  ASSERT_TRUE(effects_.line);
  // The writes of 0x06 and 0x01 form divisor 0x0106 = 262, and 115200 / 262 gives 439 baud. The
  // low two bits of 0x1B are 3, so there are 5 + 3 = 8 data bits.
  EXPECT_EQ(effects_.line->baud, 115200u / 0x106);
  EXPECT_EQ(effects_.line->dataBits, 8);
  EXPECT_EQ(effects_.line->parity, 'E');
  EXPECT_EQ(Read(kUartIer), 0) << "IER untouched by the DLM write";
  Write(kUartLcr, 0x1B);
  EXPECT_FALSE(effects_.line) << "unchanged settings are not sent again";
}

TEST_F(UartModelTest, UnusableDivisorIsNotApplied) {
  Write(kUartLcr, 0x80);
  Write(kUartData, 0);
  Write(kUartIer, 0);
  Write(kUartLcr, 0x03);
  EXPECT_FALSE(effects_.line);
  EXPECT_FALSE(uart_.LineInUse());
}

TEST_F(UartModelTest, InterruptIdentificationFollowsPriority) {
  Write(kUartIer, 0x0F);
  EXPECT_EQ(Read(kUartIir), kIirTransmit) << "THR empty when the interrupt is enabled";
  EXPECT_EQ(Read(kUartIir), kIirNone) << "reading IIR took the THR-empty interrupt";
  uart_.ReceiveFromLine('a');
  EXPECT_EQ(Read(kUartIir), kIirReceive);
  // Turning the FIFO on throws away the unread 'a', so the count starts at zero. The 'b' and
  // sixteen 'c' then make 17 bytes, one more than fits, which sets overrun.
  Write(kUartIir, 0x01);  // FIFO on, trigger 1
  uart_.ReceiveFromLine('b');
  for (int i = 0; i < 16; ++i) uart_.ReceiveFromLine('c');
  EXPECT_EQ(Read(kUartIir), kIirFifoOn | kIirLineStatus) << "overrun outranks data";
  EXPECT_EQ(Read(kUartLsr) & (kLsrOverrun | kLsrDataReady), kLsrOverrun | kLsrDataReady);
  EXPECT_EQ(Read(kUartLsr) & kLsrOverrun, 0) << "reading LSR cleared OE";
  EXPECT_EQ(Read(kUartIir), kIirFifoOn | kIirReceive);
}

TEST_F(UartModelTest, FifoKeepsSixteenBytesAndDropsTheSeventeenth) {
  Write(kUartIir, 0x07);
  for (int i = 0; i < 17; ++i) uart_.ReceiveFromLine(static_cast<uint8_t>(i));
  EXPECT_TRUE(uart_.ReceiveFull());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Read(kUartData), i);
  // LSR has not been read before in this test, so the overrun is still there, while taking the
  // last byte has cleared data ready.
  EXPECT_EQ(Read(kUartLsr) & (kLsrDataReady | kLsrOverrun), kLsrOverrun);
}

TEST(UartModelFifo, ReceivedDataIsReportedFromTheTriggerLevelOn) {
  struct Case {
    uint8_t fcr;
    int level;
  } cases[] = {{0x01, 1}, {0x41, 4}, {0x81, 8}, {0xC1, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    UartModel uart{UartKind::k16550A, UartPowerOn{}};
    UartEffects effects;
    uart.Write(kUartIer, kIerReceive, effects);
    uart.Write(kUartIir, c.fcr, effects);
    // Level 4 in steps: after three bytes IIR reads 0xCC, after the fourth 0xC4, and taking one
    // brings back 0xCC. At level 1 taking one empties the FIFO, which leaves 0xC1.
    for (int i = 1; i < c.level; ++i) uart.ReceiveFromLine('a');
    if (c.level > 1) {
      EXPECT_EQ(uart.Read(kUartIir, effects), kIirFifoOn | kIirTimeout) << "below the level";
    }
    uart.ReceiveFromLine('b');
    EXPECT_EQ(uart.Read(kUartIir, effects), kIirFifoOn | kIirReceive) << "at the level";
    uart.Read(kUartData, effects);
    EXPECT_EQ(uart.Read(kUartIir, effects),
              c.level > 1 ? kIirFifoOn | kIirTimeout : kIirFifoOn | kIirNone)
        << "one byte taken drops below the level again";
  }
}

TEST_F(UartModelTest, WithoutFifoANewByteOverwritesTheHoldingRegister) {
  uart_.ReceiveFromLine('x');
  uart_.ReceiveFromLine('y');
  EXPECT_EQ(Read(kUartData), 'y');
  EXPECT_EQ(Read(kUartLsr) & (kLsrDataReady | kLsrOverrun), kLsrOverrun);
}

TEST_F(UartModelTest, Out2GatesTheInterruptLine) {
  Write(kUartIer, kIerReceive);
  uart_.ReceiveFromLine('a');
  // The interrupt is already pending; only the OUT2 gate holds the line down.
  EXPECT_FALSE(uart_.InterruptLine());
  Write(kUartMcr, kMcrOut2);
  EXPECT_TRUE(uart_.InterruptLine());
  Read(kUartData);
  EXPECT_FALSE(uart_.InterruptLine());
}

TEST_F(UartModelTest, LoopBackSendsToItselfAndMirrorsOutputsInMsr) {
  Write(kUartMcr, 0x10);
  // No modem lines have been reported yet, so even both off is handed out the first time.
  EXPECT_EQ(effects_.modemLines, std::make_pair(false, false));
  Read(kUartMsr);
  EXPECT_EQ(Read(kUartMsr) & 0xF0, 0);
  Write(kUartMcr, 0x1F);
  EXPECT_FALSE(effects_.modemLines) << "outputs stay off to the line in loop-back";
  EXPECT_EQ(Read(kUartMsr) & 0xF0, 0xF0);
  Write(kUartData, 'z');
  EXPECT_FALSE(effects_.transmit);
  uart_.ReceiveFromLine('!');  // the line input is cut off
  EXPECT_EQ(Read(kUartData), 'z');
  EXPECT_EQ(Read(kUartLsr) & kLsrDataReady, 0);
  Write(kUartMcr, 0x03);
  EXPECT_EQ(effects_.modemLines, std::make_pair(true, true));
  Write(kUartData, 'w');
  EXPECT_EQ(effects_.transmit, 'w');
}

TEST_F(UartModelTest, FailedTransmitterNeverBecomesReady) {
  uart_.TransmitterFailed();
  EXPECT_EQ(Read(kUartLsr) & kLsrThrEmpty, 0);
  Write(kUartData, 'a');
  EXPECT_FALSE(effects_.transmit);
  EXPECT_EQ(Read(kUartLsr) & kLsrThrEmpty, 0);
}

// Expected values for one kind: the scratch register after writing 0x55, IIR after FCR 0xCF, and
// IIR with DLAB set after FCR 0x07.
struct KindCase {
  UartKind kind;
  uint8_t scratchReadBack;
  uint8_t iirAfterFcrCf;
  uint8_t iirWithLatchAfterFcr07;
};

TEST(UartModelKinds, ScratchFifoAndLatchReadBackDiffer) {
  const KindCase cases[] = {
      {UartKind::k16550A, 0x55, 0xC1, 0xC1},
      {UartKind::k16550AFcrReadback, 0x55, 0xC1, 0x07},
      {UartKind::k16450, 0x55, 0x01, 0x01},
      {UartKind::k8250, 0xFF, 0x01, 0x01},
  };
  for (const KindCase& c : cases) {
    UartModel uart(c.kind, UartPowerOn{});
    UartEffects fx;
    uart.Write(kUartScratch, 0x55, fx);
    EXPECT_EQ(uart.Read(kUartScratch, fx), c.scratchReadBack);
    uart.Write(kUartIir, 0xCF, fx);
    EXPECT_EQ(uart.Read(kUartIir, fx), c.iirAfterFcrCf);
    // Switches the FIFO off again, so that the 0x07 below has to turn it on by itself, here with
    // DLAB set.
    uart.Write(kUartIir, 0x00, fx);
    uart.Write(kUartLcr, 0x80, fx);
    uart.Write(kUartIir, 0x07, fx);
    EXPECT_EQ(uart.Read(kUartIir, fx), c.iirWithLatchAfterFcr07);
  }
}

TEST(UartModelKinds, BrokenLoopBackShowsTheLineInputs) {
  UartModel uart(UartKind::kNoLoopback, UartPowerOn{});
  UartEffects fx;
  uart.Write(kUartMcr, 0x10, fx);
  uart.Read(kUartMsr, fx);
  // With no outputs set, a working loop-back would give 0 here; this kind keeps showing CTS, DSR
  // and DCD, which is 0xB0.
  EXPECT_NE(uart.Read(kUartMsr, fx) & 0xF0, 0);
}

}  // namespace
}  // namespace zz::pc
