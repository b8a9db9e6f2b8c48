// The driver's receive interrupt and ring buffer, and sending through the transmitter:
// bytes in order, a full ring, time-outs on the idle call, interrupts held back, overruns,
// bursts with the FIFO on, loop-back, and a stream from a reader thread.
#include "link/serial_port.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/port_line.h"
#include "link/testing/serial_port_fixture.h"

namespace zz {

namespace {

constexpr uint16_t kCom1 = 0x3F8;

class PortReceiveTest : public OpenCom1Test {
 protected:
  std::vector<uint8_t> Drain() {
    std::vector<uint8_t> out;
    uint8_t byte;
    while (PortGetChar(0, byte, 0) == GetCharResult::kByte) out.push_back(byte);
    return out;
  }
};

TEST_F(PortReceiveTest, BytesArriveInOrderThroughTheInterrupt) {
  Com(1).Deliver({0x10, 0x02, 0xFF, 0x00});
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{0x10, 0x02, 0xFF, 0x00}));
  EXPECT_TRUE(PortInputEmpty(0));
}

TEST_F(PortReceiveTest, FullRingDropsFurtherBytesAndKeepsTheRest) {
  std::vector<uint8_t> data(kReceiveBufferSize);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  Com(1).Deliver(data);
  const std::vector<uint8_t> got = Drain();
  ASSERT_EQ(got.size(), kReceiveBufferSize - 1u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
  EXPECT_FALSE(PortOverrun(0)) << "the UART itself lost nothing";
  Com(1).Deliver({0xAB});
  EXPECT_EQ(Drain(), std::vector<uint8_t>{0xAB}) << "the ring works on after wrapping";
}

TEST_F(PortReceiveTest, TimeOutZeroReturnsAtOnce) {
  uint8_t byte = 0x77;
  const int64_t before = clock_.Now();
  EXPECT_EQ(PortGetChar(0, byte, 0), GetCharResult::kTimeOut);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(clock_.Now(), before);
}

TEST_F(PortReceiveTest, TimeOutWaitsItsTicksOnTheIdleCall) {
  uint8_t byte = 1;
  const int64_t startTick = pc::TicksAt(clock_.Now());
  EXPECT_EQ(PortGetChar(0, byte, 18), GetCharResult::kTimeOut);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(pc::TicksAt(clock_.Now()) - startTick, 18);
  EXPECT_EQ(clock_.IdleCount(), 18u) << "one idle call per tick, no spinning";
}

TEST_F(PortReceiveTest, WaitEndsWhenAByteArrives) {
  int idles = 0;
  clock_.SetIdleHook([&](pc::DrivableClock& clock, int64_t deadline) {
    if (++idles == 3) Com(1).Deliver({'!'});
    clock.AdvanceTo(deadline);
  });
  uint8_t byte = 0;
  EXPECT_EQ(PortGetChar(0, byte, 18), GetCharResult::kByte);
  EXPECT_EQ(byte, '!');
  EXPECT_EQ(idles, 3);
}

TEST_F(PortReceiveTest, OperationsOnAPortNotOpen) {
  uint8_t byte = 5;
  EXPECT_EQ(PortGetChar(1, byte, 0), GetCharResult::kNotOpen);
  EXPECT_EQ(PortPutChar(1, 'a'), PortResult::kNotOpen);
  EXPECT_EQ(PortFlushInput(-1), PortResult::kNotOpen);
  EXPECT_EQ(PortGetChar(4, byte, 0), GetCharResult::kNotOpen);
  EXPECT_TRUE(PortInputEmpty(2));
  EXPECT_FALSE(PortOverrun(3));
}

TEST_F(PortReceiveTest, InterruptsOffHoldTheRoutineBack) {
  pc::InterruptsOff();
  Com(1).Deliver({1, 2, 3});
  EXPECT_TRUE(PortInputEmpty(0));
  pc::InterruptsOn();
  EXPECT_EQ(Drain(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(PortReceiveTest, UartOverrunIsReportedOnceAndClearedByReadingLsr) {
  pc::InterruptsOff();
  Com(1).Deliver(std::vector<uint8_t>(20, 'x'));
  pc::InterruptsOn();
  EXPECT_EQ(Drain().size(), 16u) << "the FIFO kept sixteen";
  EXPECT_TRUE(PortOverrun(0));
  EXPECT_FALSE(PortOverrun(0));

  pc::InterruptsOff();
  Com(1).Deliver(std::vector<uint8_t>(17, 'y'));
  pc::InterruptsOn();
  EXPECT_EQ(PortPutChar(0, 'z'), PortResult::kOk);
  EXPECT_FALSE(PortOverrun(0)) << "sending read LSR and took the overrun with it";
}

TEST_F(PortReceiveTest, FlushDiscardsWhatWasReceived) {
  Com(1).Deliver({1, 2});
  EXPECT_EQ(PortFlushInput(0), PortResult::kOk);
  EXPECT_TRUE(PortInputEmpty(0));
  Com(1).Deliver({3});
  EXPECT_EQ(Drain(), std::vector<uint8_t>{3});
}

TEST_F(PortReceiveTest, SentBytesReachTheLineUnchanged) {
  for (uint8_t b : {0x11, 0x13, 0x10, 0x00, 0xFF}) EXPECT_EQ(PortPutChar(0, b), PortResult::kOk);
  EXPECT_EQ(Com(1).TakeSent(), (std::vector<uint8_t>{0x11, 0x13, 0x10, 0x00, 0xFF}));
}

// With the FIFO on, the first byte after a wait leaves at once and the ones written back
// to back after it go in bursts of a FIFO's worth, the rest at the program's next wait
// or before the next change to the port; with the FIFO off each byte is a write of its own.
TEST_F(PortReceiveTest, BytesWrittenBackToBackLeaveInBurstsByTheNextWait) {
  pc::testing::RecordingHostConnection& line = *connections_.Com(1);
  line.TakeSent();
  const int writesBefore = line.Writes();
  std::vector<uint8_t> sent;
  for (int i = 0; i < 40; ++i) {
    sent.push_back(static_cast<uint8_t>(i));
    ASSERT_EQ(PortPutChar(0, sent.back()), PortResult::kOk);
  }
  std::vector<uint8_t> gone = line.TakeSent();
  EXPECT_EQ(gone, std::vector<uint8_t>(sent.begin(), sent.begin() + 33)) << "1 + 16 + 16";
  EXPECT_EQ(line.Writes() - writesBefore, 3);
  pc::DelayMilliseconds(0);
  EXPECT_EQ(line.TakeSent(), std::vector<uint8_t>(sent.begin() + 33, sent.end()));
  EXPECT_EQ(line.Writes() - writesBefore, 4);

  ASSERT_EQ(PortPutChar(0, 'a'), PortResult::kOk);
  EXPECT_EQ(line.TakeSent(), std::vector<uint8_t>{'a'}) << "the first after a wait";
  ASSERT_EQ(PortPutChar(0, 'b'), PortResult::kOk);
  ASSERT_EQ(PortPutChar(0, 'c'), PortResult::kOk);
  EXPECT_TRUE(line.TakeSent().empty());
  ASSERT_EQ(PortSetLine(0, 19200, 8, 'N', 1), PortResult::kOk);
  EXPECT_EQ(line.TakeSent(), (std::vector<uint8_t>{'b', 'c'})) << "before the line changes";

  pc::IoWrite8(kCom1 + 2, 0x00);  // FIFO off
  pc::DelayMilliseconds(0);
  const int writesUnbuffered = line.Writes();
  for (uint8_t b : {'x', 'y', 'z'}) ASSERT_EQ(PortPutChar(0, b), PortResult::kOk);
  EXPECT_EQ(line.TakeSent(), (std::vector<uint8_t>{'x', 'y', 'z'}));
  EXPECT_EQ(line.Writes() - writesUnbuffered, 3);
}

TEST_F(PortReceiveTest, LoopBackReturnsSentBytesThroughTheInterrupt) {
  pc::IoWrite8(kCom1 + 4, pc::IoRead8(kCom1 + 4) | 0x10);
  EXPECT_EQ(PortPutChar(0, 'L'), PortResult::kOk);
  EXPECT_EQ(Drain(), std::vector<uint8_t>{'L'});
  EXPECT_TRUE(Com(1).TakeSent().empty());
}

TEST_F(PortReceiveTest, DeadConnectionEndsTheTransmitWaitWithAnError) {
  Com(1).FailWrites();
  EXPECT_EQ(PortPutChar(0, 'a'), PortResult::kOk) << "the byte went to the UART";
  const int64_t startTick = pc::TicksAt(clock_.Now());
  EXPECT_EQ(PortPutChar(0, 'b'), PortResult::kTransmitterStuck);
  EXPECT_EQ(pc::TicksAt(clock_.Now()) - startTick, kTransmitWaitTicks);
}

// A reader thread streams bytes while the program reads them: nothing lost, nothing
// doubled, in order. The program idles on the drivable clock; its idle hook waits for
// the stream instead of letting the time-out run.
TEST_F(PortReceiveTest, StreamFromTheReaderThreadArrivesComplete) {
  std::vector<uint8_t> data(20000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  std::mutex mutex;
  std::condition_variable cv;
  size_t consumed = 0;
  bool finished = false;
  clock_.SetIdleHook([&](pc::DrivableClock&, int64_t) {
    // Instead of passing time: wait until the reader made progress or is done.
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return finished || !PortInputEmpty(0); });
  });
  pc::testing::RecordingHostConnection& com1 = Com(1);
  std::thread reader([&] {
    for (size_t at = 0; at < data.size();) {
      {
        // Stay within the ring's room, as the control's block size and handshake do.
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return at - consumed < 3000; });
      }
      const size_t n = std::min<size_t>(500, data.size() - at);
      com1.Deliver(std::vector<uint8_t>(data.begin() + at, data.begin() + at + n));
      at += n;
      { std::lock_guard<std::mutex> lock(mutex); }  // no wake-up lost between test and wait
      cv.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    cv.notify_all();
  });
  std::vector<uint8_t> got;
  uint8_t byte;
  while (got.size() < data.size() && PortGetChar(0, byte, 18) == GetCharResult::kByte) {
    got.push_back(byte);
    if (got.size() % 100 == 0) {
      std::lock_guard<std::mutex> lock(mutex);
      consumed = got.size();
      cv.notify_all();
    }
  }
  reader.join();
  EXPECT_EQ(got, data);
  EXPECT_FALSE(PortOverrun(0));
}

}  // namespace

}  // namespace zz
