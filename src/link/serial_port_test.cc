#include "link/serial_port.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "link/port_line.h"
#include "link/testing/serial_port_fixture.h"
#include "link/uart_registers.h"
#include "platform/pc/testing/allocation_refusing_pc.h"
#include "platform/pc/transmitter.h"

namespace zz {

namespace {

constexpr uint16_t kCom1 = 0x3F8;

void SomeoneElsesHandler() {}

struct NameCase {
  const char* name;
  PortResult result;
  PortHandle handle;  // when opened
};

TEST_F(SerialPortTest, PortNamesAndNumbers) {
  Make();
  constexpr PortResult kOk = PortResult::kOk;
  constexpr PortResult kNotUsable = PortResult::kNotUsable;
  constexpr PortResult kNotSupported = PortResult::kNotSupported;
  const NameCase cases[] = {
      {"com2", kOk, 1},            {"COM1:", kOk, 0},        {"COM4", kOk, 3},
      {"COM5", kNotSupported, 0},  {"COM12", kNotSupported, 0},
      {"COM68", kNotSupported, 0}, {"COM69", kNotUsable, 0}, {"COM0", kNotUsable, 0},
      {"LPT1", kNotUsable, 0},     {"COM", kNotUsable, 0},   {"COMX", kNotUsable, 0},
      {"", kNotUsable, 0},
  };
  for (const NameCase& c : cases) {
    PortHandle handle = -1;
    EXPECT_EQ(PortOpen(c.name, 0, handle), c.result) << c.name;
    if (c.result == kOk) {
      EXPECT_EQ(handle, c.handle) << c.name;
      EXPECT_EQ(PortClose(handle), kOk);
    } else {
      EXPECT_EQ(handle, -1) << c.name << ": a failed open gives no handle";
    }
  }
}

TEST_F(SerialPortTest, VectorsOutsideTheIrqRangesAreRefused) {
  Make();
  for (uint16_t vector : {0x07, 0x10, 0x6F, 0x78, 0x100}) {
    EXPECT_EQ(OpenResult("COM1", vector), PortResult::kNotUsable) << vector;
  }
  EXPECT_TRUE(trace_.All().empty()) << "refused before any port access";
}

TEST_F(SerialPortTest, OpenIssuesTheDocumentedRegisterSequence) {
  Make();
  pc::SetInterruptVector(0x0C, SomeoneElsesHandler);
  ASSERT_EQ(Opened("COM1", 0), 0);
  const uint16_t b = kCom1;
  const std::vector<pc::IoAccess> expected = {
      R(b + 2),  // presence
      // saved line settings and modem outputs
      R(b + 3), W(b + 3, 0x80), R(b + 0), R(b + 1), W(b + 3, 0x03), R(b + 4),
      // detection
      W(b + 3, 0xAA), R(b + 3), W(b + 1, 0x55), R(b + 1), W(b + 3, 0x55), R(b + 3),
      W(b + 1, 0x55), R(b + 1), W(b + 2, 0x00), W(b + 1, 0x00), R(b + 2),
      W(b + 4, 0xF5), R(b + 4), W(b + 4, 0x10), R(b + 6), R(b + 6),
      W(b + 4, 0x1F), R(b + 6), W(b + 4, 0x03),
      W(b + 7, 0x55), R(b + 7), W(b + 7, 0x00),
      W(b + 2, 0xCF), R(b + 2), W(b + 2, 0x00), W(b + 3, 0x80), W(b + 2, 0x07), R(b + 2),
      W(b + 3, 0x00),
      // 19200 baud and its read-back
      W(b + 3, 0x83), W(b + 0, 0x06), W(b + 1, 0x00), W(b + 3, 0x03),
      R(b + 3), W(b + 3, 0x80), R(b + 0), R(b + 1), W(b + 3, 0x03),
      // the saved 9600 8N1 again
      W(b + 3, 0x83), W(b + 0, 0x0C), W(b + 1, 0x00), W(b + 3, 0x03),
      R(b + 0), R(b + 5), R(b + 6), W(b + 2, 0x07),
      R(0xA1), R(0x21), W(0x21, 0xA8),
      R(b + 4), W(b + 4, 0x0B), W(b + 1, 0x01),
      W(0x20, 0xC2),
  };
  EXPECT_EQ(Issued(b), expected);
  EXPECT_EQ(pc::GetInterruptVector(0x0C), PortInterruptEntry(0));
  EXPECT_EQ(pc::IoRead8(b + 4), 0x0B) << "DTR, RTS and OUT2 on";
  EXPECT_EQ(pc::IoRead8(b + 2) & 0xC0, 0xC0) << "FIFO on";
  EXPECT_EQ(pc_->PicLowestPriority(false), 2);
  EXPECT_EQ(PortUartType(0), UartType::k16550);
}

TEST_F(SerialPortTest, CloseRestoresUartControllerAndVector) {
  Make();
  pc::SetInterruptVector(0x0C, SomeoneElsesHandler);
  ASSERT_EQ(Opened("COM1", 0), 0);
  trace_.Clear();
  EXPECT_EQ(PortClose(0), PortResult::kOk);
  const uint16_t b = kCom1;
  const std::vector<pc::IoAccess> expected = {
      W(b + 1, 0x00), R(b + 4), W(b + 4, 0x03), R(0x21), W(0x21, 0xB8),
      W(b + 2, 0x06), W(0x20, 0xC7),
  };
  EXPECT_EQ(Issued(b), expected);
  EXPECT_EQ(pc::GetInterruptVector(0x0C), &SomeoneElsesHandler);
  EXPECT_EQ(pc::IoRead8(0x21), 0xB8);
  EXPECT_EQ(pc_->PicLowestPriority(false), 7);
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(PortClose(0), PortResult::kNotOpen);
}

TEST_F(SerialPortTest, SecondOpenIsRefusedAndLeavesThePortAlone) {
  Make();
  ASSERT_EQ(Opened("COM1", 0), 0);
  trace_.Clear();
  EXPECT_EQ(OpenResult("com1", 0), PortResult::kAlreadyOpen);
  EXPECT_TRUE(trace_.All().empty());
  Com(1).Deliver({'k'});
  uint8_t byte = 0;
  EXPECT_EQ(PortGetChar(0, byte, 0), GetCharResult::kByte);
  EXPECT_EQ(byte, 'k');
}

struct TypeCase {
  pc::UartKind kind;
  UartType type;
  uint8_t fifoBitsAfterOpen;
};

TEST_F(SerialPortTest, EveryUartTypeIsDetected) {
  const TypeCase cases[] = {
      {pc::UartKind::k16550A, UartType::k16550, 0xC0},
      {pc::UartKind::k16550AFcrReadback, UartType::k16550Latched, 0xC0},
      {pc::UartKind::k16450, UartType::kNoFifo, 0x00},
      {pc::UartKind::k8250, UartType::k8250, 0x00},
  };
  pc::PcConfig config;
  for (int i = 0; i < 4; ++i) config.com[i].kind = cases[i].kind;
  Make(std::move(config));
  const uint16_t bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(PortDetectUart(bases[i]), cases[i].type) << i;
    const std::string name = "COM" + std::to_string(i + 1);
    ASSERT_EQ(Opened(name, 0), i);
    EXPECT_EQ(PortUartType(static_cast<PortHandle>(i)), cases[i].type);
    EXPECT_EQ(pc::IoRead8(bases[i] + 2) & 0xC0, cases[i].fifoBitsAfterOpen) << i;
  }
  EXPECT_EQ(PortDetectUart(0x300), UartType::kNone) << "nothing on the bus there";
}

TEST_F(SerialPortTest, UartFailingTheDetectionIsNotUsable) {
  pc::PcConfig config;
  config.com[0].kind = pc::UartKind::kNoLoopback;
  Make(std::move(config));
  const uint8_t mask = pc::IoRead8(0x21);
  EXPECT_EQ(PortDetectUart(kCom1), UartType::kNone);
  EXPECT_EQ(OpenResult("COM1", 0), PortResult::kNotUsable);
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(pc::GetInterruptVector(0x0C), nullptr);
  EXPECT_EQ(pc::IoRead8(0x21), mask);
}

TEST_F(SerialPortTest, PortInUseElsewhereIsNotUsable) {
  Make();
  connections_.Refuse(1, "/dev/ttyS0 is in use by another program");
  EXPECT_EQ(OpenResult("COM1", 0), PortResult::kNotUsable);
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(pc_->ConnectionError(1), "/dev/ttyS0 is in use by another program");
  EXPECT_EQ(Issued(kCom1), std::vector<pc::IoAccess>{R(kCom1 + 2)}) << "only the presence test";
}

TEST_F(SerialPortTest, NoMemoryForTheBufferLeavesNothingInstalled) {
  Make();
  const uint8_t mask = pc::IoRead8(0x21);
  pc::testing::AllocationRefusingPc refusing(*pc_, 1);
  pc::ScopedPc use(refusing);
  EXPECT_EQ(OpenResult("COM1", 0), PortResult::kNoMemory);
  EXPECT_EQ(refusing.Requests(), 1);
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(pc::GetInterruptVector(0x0C), nullptr);
  EXPECT_EQ(pc::IoRead8(0x21), mask);
  EXPECT_EQ(Opened("COM1", 0), 0) << "a later open can succeed";
  EXPECT_EQ(refusing.Requests(), 2);
}

TEST_F(SerialPortTest, BaseAddressComesFromTheBiosOrTheDefault) {
  pc::PcConfig config;
  config.com[1].listedInBios = false;
  config.com[2].baseAddress = 0x3220;
  config.com[3].baseAddress = 0x2E0;
  config.com[3].listedInBios = false;  // the driver looks at 0x2E8, where nothing is
  Make(std::move(config));
  EXPECT_EQ(Opened("COM2", 0), 1);
  EXPECT_EQ(PortTable()[1].base, 0x2F8);
  EXPECT_EQ(Opened("COM3", 0), 2);
  EXPECT_EQ(PortTable()[2].base, 0x3220);
  EXPECT_EQ(PortTable()[2].vector, 0x0B);
  Com(3).Deliver({'3'});
  uint8_t byte = 0;
  EXPECT_EQ(PortGetChar(2, byte, 0), GetCharResult::kByte) << "its IRQ 3 reaches vector 0x0B";
  EXPECT_EQ(OpenResult("COM4", 0), PortResult::kNotUsable);
}

TEST_F(SerialPortTest, DefaultVectorsAndTheOverride) {
  Make();
  ASSERT_EQ(Opened("COM3", 0), 2);
  EXPECT_EQ(PortTable()[2].vector, 0x0C);
  ASSERT_EQ(Opened("COM2", 0), 1);
  EXPECT_EQ(PortTable()[1].vector, 0x0B);
  ASSERT_EQ(Opened("COM4", 0x0D), 3);
  EXPECT_EQ(PortTable()[3].vector, 0x0D);
  EXPECT_EQ(pc::IoRead8(0x21) & 0x38, 0x00) << "IRQ 3, 4 and 5 unmasked";
}

TEST_F(SerialPortTest, PriorityOrderStaysChangedUntilTheLastPortCloses) {
  Make();
  ASSERT_EQ(Opened("COM1", 0), 0);
  ASSERT_EQ(Opened("COM2", 0), 1);
  trace_.Clear();
  EXPECT_EQ(PortClose(0), PortResult::kOk);
  EXPECT_EQ(pc_->PicLowestPriority(false), 2);
  for (const pc::IoAccess& a : trace_.All()) EXPECT_NE(a, W(0x20, 0xC7));
  EXPECT_EQ(PortClose(1), PortResult::kOk);
  EXPECT_EQ(pc_->PicLowestPriority(false), 7);
  EXPECT_EQ(pc::IoRead8(0x21), 0xB8);
}

TEST_F(SerialPortTest, SlaveVectorUnmasksTheSlaveAndEndsInterruptsOnBoth) {
  pc::PcConfig config;
  config.com[0].irq = 10;
  Make(std::move(config));
  ASSERT_EQ(Opened("COM1", 0x72), 0);
  EXPECT_EQ(pc::IoRead8(0xA1), 0xBD & 0xFB);
  EXPECT_EQ(pc_->PicLowestPriority(false), 1);
  trace_.Clear();
  Com(1).Deliver({0x42});
  EXPECT_EQ(Issued(kCom1), (std::vector<pc::IoAccess>{R(kCom1), W(0x20, 0x20), W(0xA0, 0x20)}));
  uint8_t byte = 0;
  EXPECT_EQ(PortGetChar(0, byte, 0), GetCharResult::kByte);
  EXPECT_EQ(byte, 0x42);
  EXPECT_EQ(PortClose(0), PortResult::kOk);
  EXPECT_EQ(pc::IoRead8(0xA1), 0xBD);
}

}  // namespace

namespace {

class PortReceiveTest : public SerialPortTest {
 protected:
  void SetUp() override {
    Make();
    ASSERT_EQ(Opened("COM1", 0), 0);
  }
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

// The port driver on host connections that fail, stall or take time to send: a dead
// connection is opened anew by the next open of the port, a stalled one cannot hold
// the program, and the transmitter is ready only when the line has sent the byte.
namespace {

using hostport::TransmitPacing;

constexpr uint16_t kCom1Lsr = 0x3F8 + 5;
constexpr uint8_t kThrEmpty = 0x20;
constexpr uint8_t kTransmitterIdle = 0x40;

class PortHostLineTest : public SerialPortTest {
 protected:
  void SetUp() override {
    Make();
    ASSERT_EQ(Opened("COM1", 0), 0);
  }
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
