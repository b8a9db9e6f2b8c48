/*
 * Drives the software PC through the port driver's free functions (IoRead8, InterruptsOn,
 * BiosDataWord and the like), which reach whichever PC a ScopedPc has installed, and checks the
 * registers, interrupts, clock and keys a program would see. Bytes enter through a fake host
 * connection, pass the UART and the 8259, and end in Com1Handler, which logs them in one static
 * record shared by the tests. The first fixture uses a hand-driven clock, so idling and delays
 * take exact steps; the second uses the real clock and a line with a descriptor, so that idling
 * waits in the kernel.
 */
#include "platform/pc/software_pc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/pc/testing/recording_host_connection.h"
#include "platform/pc/pc_operations.h"
#include "platform/pc/testing/allocation_refusing_pc.h"
#include "platform/pc/testing/descriptor_line.h"
#include "platform/terminal/testing/scripted_keys.h"

namespace zz::pc {
namespace {

// Base of COM1's registers: +0 data, +1 interrupt enable, +2 interrupt identification on read and
// FIFO control on write, +4 modem control, +5 line status, +7 scratch.
constexpr uint16_t kCom1 = 0x3F8;

// What the COM1 handler saw; handlers are plain functions, so this lives at file scope.
struct Received {
  // Guards both vectors, since the handler may run on a reader thread while the test looks at
  // them.
  std::mutex mutex;
  std::vector<uint8_t> bytes;
  std::vector<std::thread::id> threads;
};
Received& Com1Received() {
  static Received received;
  return received;
}

// Takes one byte per interrupt. The end-of-interrupt comes last: until the 8259 gets it, IRQ 4
// stays in service and the next byte's request is held back.
void Com1Handler() {
  uint8_t byte = IoRead8(kCom1);
  {
    Received& r = Com1Received();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.bytes.push_back(byte);
    r.threads.push_back(std::this_thread::get_id());
  }
  IoWrite8(0x20, 0x20);
}

class SoftwarePcTest : public ::testing::Test {
 protected:
  // The record is static and outlives each test, so bytes left by the test before are dropped
  // here.
  SoftwarePcTest() {
    std::lock_guard<std::mutex> lock(Com1Received().mutex);
    Com1Received().bytes.clear();
    Com1Received().threads.clear();
  }
  // Replaces whatever `connect` the caller's config holds. The free port functions need the
  // ScopedPc made here, so a test calls this before using them.
  void Make(PcConfig config = {}) {
    config.connect = connections_.Factory();
    pc_ = std::make_unique<SoftwarePc>(std::move(config), clock_);
    use_ = std::make_unique<ScopedPc>(*pc_);
  }
  // COM1 as an interrupt-driven port: FIFO, receive interrupt, OUT2, IRQ 4 unmasked.
  void ArmCom1(InterruptHandler handler = Com1Handler) {
    // 0x07 turns the FIFO on, empties both directions and leaves the trigger level at one byte, so
    // a single byte raises the interrupt. Being a register access, it also opens the connection if
    // none is open yet.
    IoWrite8(kCom1 + 2, 0x07);
    IoWrite8(kCom1 + 1, 0x01);
    IoWrite8(kCom1 + 4, 0x0B);
    IoWrite8(0x21, IoRead8(0x21) & 0xEF);
    // IRQ 4 is vector 8 + 4 = 0x0C. Installing a handler also delivers what is already pending;
    // with a null handler the request stays pending.
    SetInterruptVector(0x0C, handler);
  }
  std::vector<uint8_t> Bytes() {
    std::lock_guard<std::mutex> lock(Com1Received().mutex);
    return Com1Received().bytes;
  }
  ~SoftwarePcTest() override {
    // The ScopedPc refers to the PC, so it goes first.
    use_.reset();
    pc_.reset();
  }

  DrivableClock clock_;
  testing::RecordingConnections connections_;
  std::unique_ptr<SoftwarePc> pc_;
  std::unique_ptr<ScopedPc> use_;
};

TEST_F(SoftwarePcTest, ConnectsAtTheFirstRegisterAccess) {
  Make();
  EXPECT_EQ(connections_.Opens(1), 0);
  EXPECT_EQ(IoRead8(kCom1 + 2), kIirNone);
  ASSERT_EQ(connections_.Opens(1), 1);
  testing::RecordingHostConnection* com1 = connections_.Com(1);
  ASSERT_NE(com1, nullptr);
  EXPECT_TRUE(com1->Started());
  ASSERT_EQ(com1->Lines().size(), 1u) << "the power-on line is applied";
  EXPECT_EQ(com1->Lines()[0].baud, 9600u);
  IoWrite8(kCom1 + 4, 0x03);
  EXPECT_EQ(com1->ModemLines(), std::make_pair(true, true));
  IoWrite8(kCom1, 'Q');
  EXPECT_EQ(com1->TakeSent(), std::vector<uint8_t>{'Q'});
  EXPECT_EQ(connections_.Opens(1), 1);
}

TEST_F(SoftwarePcTest, RefusedOrUnmappedPortReadsAsNoUart) {
  PcConfig config;
  config.com[3].mapped = false;
  config.com[2].listedInBios = false;
  Make(std::move(config));
  // Refusing after Make still takes effect, because the port is only opened at its first access.
  connections_.Refuse(2, "/dev/ttyS1: in use by another program");
  EXPECT_EQ(IoRead8(0x2F8 + 2), 0xFF);
  EXPECT_EQ(IoRead8(0x2F8 + 3), 0xFF);
  EXPECT_EQ(connections_.Opens(2), 1) << "a refusal is not retried at every access";
  EXPECT_EQ(pc_->ConnectionError(2), "/dev/ttyS1: in use by another program");

  EXPECT_EQ(IoRead8(0x2E8 + 2), 0xFF);
  EXPECT_EQ(connections_.Opens(4), 0);
  EXPECT_EQ(BiosDataWord(0), 0x3F8);
  // COM2 was refused but is still listed: the BIOS word depends on the configuration alone, not on
  // the connection.
  EXPECT_EQ(BiosDataWord(2), 0x2F8);
  EXPECT_EQ(BiosDataWord(4), 0) << "not listed, but present";
  EXPECT_EQ(IoRead8(0x3E8 + 2), kIirNone);
  EXPECT_EQ(BiosDataWord(6), 0);
  EXPECT_EQ(pc_->ConnectionError(1), "");
}

TEST_F(SoftwarePcTest, ReceivedByteRunsTheHandlerOnTheReaderThread) {
  Make();
  ArmCom1();
  connections_.Com(1)->Deliver({'A', 'B'});
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{'A', 'B'}));
  // Deliver runs the handler on the thread that calls it; here the test's own thread plays the
  // reader.
  EXPECT_EQ(Com1Received().threads[0], std::this_thread::get_id());
  EXPECT_EQ(IoRead8(0x20 + 0), 0) << "IRR clear";
  // 0x0B makes reads of port 0x20 return the in-service register instead of the request register;
  // a missing end-of-interrupt would show as 0x10.
  IoWrite8(0x20, 0x0B);
  EXPECT_EQ(IoRead8(0x20), 0) << "nothing left in service";
}

TEST_F(SoftwarePcTest, InterruptsOffHoldsDeliveryBackUntilOn) {
  Make();
  ArmCom1();
  InterruptsOff();
  connections_.Com(1)->Deliver({1, 2, 3});
  EXPECT_TRUE(Bytes().empty());
  EXPECT_FALSE(pc_->InterruptsEnabled());
  // Delivery happens inside this call: the loop asks the 8259 again after each handler, so three
  // passes bring 1, 2 and 3 before it returns.
  InterruptsOn();
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{1, 2, 3})) << "each EOI lets the next byte in";
}

TEST_F(SoftwarePcTest, RequestWaitsForAHandlerAndForTheMask) {
  Make();
  ArmCom1(nullptr);
  // The delivery loop stops at an empty vector before acknowledging, so the request is not used up
  // and can still be served below.
  connections_.Com(1)->Deliver({7});
  EXPECT_TRUE(Bytes().empty());
  IoWrite8(0x21, IoRead8(0x21) | 0x10);
  SetInterruptVector(0x0C, Com1Handler);
  EXPECT_TRUE(Bytes().empty()) << "masked";
  IoWrite8(0x21, IoRead8(0x21) & 0xEF);
  EXPECT_EQ(Bytes(), std::vector<uint8_t>{7});
}

TEST_F(SoftwarePcTest, FifoOverrunsWhenNobodyServesIt) {
  Make();
  IoWrite8(kCom1 + 2, 0x07);
  std::vector<uint8_t> many(20, 0x55);
  connections_.Com(1)->Deliver(many);
  // Reading the line status clears the overrun bit on a 16550, so both bits are checked in one
  // read, ahead of the loop that polls the same register.
  EXPECT_EQ(IoRead8(kCom1 + 5) & (kLsrOverrun | kLsrDataReady), kLsrOverrun | kLsrDataReady);
  int count = 0;
  while (IoRead8(kCom1 + 5) & kLsrDataReady) {
    IoRead8(kCom1);
    ++count;
  }
  // The FIFO holds 16 bytes; the other 4 of the 20 are lost.
  EXPECT_EQ(count, 16);
}

TEST_F(SoftwarePcTest, TraceRecordsEveryAccessInOrder) {
  Make();
  IoTrace trace;
  pc_->SetIoTrace(&trace);
  IoWrite8(kCom1 + 7, 0x5A);
  IoRead8(kCom1 + 7);
  IoRead8(0x21);
  // The PC keeps only the pointer and outlives `trace`, so it is detached before the test ends.
  // The read that follows must not be recorded.
  pc_->SetIoTrace(nullptr);
  IoRead8(kCom1 + 7);
  // 0xB8 is the mask before any arming: bit 4 is set, so COM1's IRQ is masked until ArmCom1 clears
  // it.
  EXPECT_EQ(trace.All(), (std::vector<IoAccess>{Out(kCom1 + 7, 0x5A), In(kCom1 + 7, 0x5A),
                                                In(0x21, 0xB8)}));
  EXPECT_EQ(trace.Range(0x20, 0x21).size(), 1u);
}

TEST_F(SoftwarePcTest, FailedWriteLeavesTheTransmitterBusy) {
  Make();
  IoWrite8(kCom1 + 4, 0x0B);  // in use: OUT2 on
  connections_.Com(1)->FailWrites();
  IoWrite8(kCom1, 'x');
  // The transmitter never reports empty, so a program polling for it sees a port that does not
  // drain.
  EXPECT_EQ(IoRead8(kCom1 + 5) & kLsrThrEmpty, 0);
  EXPECT_NE(pc_->ConnectionError(1).find("fake COM1"), std::string::npos);
}

TEST_F(SoftwarePcTest, TickCountWrapsItsLowWordAndResetsAtMidnight) {
  PcConfig config;
  config.startTick = 0xFFFE;
  Make(std::move(config));
  EXPECT_EQ(BiosDataWord(kBdaTickCount), 0xFFFE);
  clock_.AdvanceTicks(3);
  // 0xFFFE + 3 = 0x10001, which reads as 1 in the low word and 1 in the high word.
  EXPECT_EQ(BiosDataWord(kBdaTickCount), 0x0001);
  EXPECT_EQ(BiosDataWord(kBdaTickCount + 2), 0x0001);

  PcConfig late;
  late.startTick = kTicksPerDay - 1;
  DrivableClock clock;
  // This second PC is not installed, so it is called directly; the free functions still reach pc_.
  SoftwarePc pc(std::move(late), clock);
  EXPECT_EQ(pc.BiosDataWord(kBdaTickCount), (kTicksPerDay - 1) & 0xFFFF);
  clock.AdvanceTicks(1);
  EXPECT_EQ(pc.BiosDataWord(kBdaTickCount), 0);
}

TEST_F(SoftwarePcTest, IdleAdvancesTheDrivableClockToTheNextTick) {
  Make();
  clock_.Advance(StartOfTick(5) + 1000);
  ReleaseTimeSlice();
  EXPECT_EQ(clock_.Now(), StartOfTick(6));
  ArmCom1();
  connections_.Com(1)->Deliver({1});
  // The handler ran once since the last idle call, so this one returns at once and notes the
  // delivery; the next has nothing new and waits for tick 7.
  ReleaseTimeSlice();
  EXPECT_EQ(clock_.Now(), StartOfTick(6)) << "an interrupt since the last idle call ends it";
  ReleaseTimeSlice();
  EXPECT_EQ(clock_.Now(), StartOfTick(7));
  DelayMilliseconds(1000);
  EXPECT_EQ(clock_.Now(), StartOfTick(7) + 1000 * kNanosecondsPerMillisecond);
}

TEST_F(SoftwarePcTest, KeysReachTheBiosBufferWhenTheProgramLooks) {
  Make();
  terminal::ScriptedKeys keys{terminal::kEscapeKey, 0x1C0D};
  terminal::ScopedKeySource scoped(keys);
  // Reading either pointer first moves the waiting keys into the buffer, so the order in which the
  // two arguments are evaluated does not matter.
  EXPECT_NE(BiosDataWord(0x1A), BiosDataWord(0x1C));
  EXPECT_EQ(BiosReadKey(), terminal::kEscapeKey);
  EXPECT_EQ(BiosReadKey(), 0x1C0D);
  EXPECT_EQ(BiosDataWord(0x1A), BiosDataWord(0x1C));
  EXPECT_EQ(BiosReadKey(), terminal::kEscapeKey) << "ended input reads as Escape";
}

// A double installed over the software PC changes the one operation it overrides; the
// others still reach the PC it wraps.
TEST_F(SoftwarePcTest, AWrappingDoubleOverridesOnlyWhatItChanges) {
  Make();
  // The 1 is the number of requests to refuse: the first allocation fails, the second goes
  // through.
  testing::AllocationRefusingPc refusing(*pc_, 1);
  {
    ScopedPc use(refusing);
    EXPECT_EQ(AllocateMemory(4096), nullptr);
    std::unique_ptr<uint8_t[]> memory = AllocateMemory(4096);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory[0], 0) << "the software PC hands out cleared memory";
    EXPECT_EQ(refusing.Requests(), 2);
    EXPECT_EQ(BiosDataWord(0), kStandardComBase[0]) << "passed on to the software PC";
  }
  EXPECT_NE(AllocateMemory(4096), nullptr) << "the software PC itself refuses nothing";
  EXPECT_EQ(refusing.Requests(), 2);
}

// A reader thread floods COM1 while the program keeps switching interrupts off and on:
// every byte arrives once and in order, none is lost to an overrun.
TEST_F(SoftwarePcTest, ReaderThreadAndInterruptsOffSectionsLoseNothing) {
  Make();
  ArmCom1();
  std::vector<uint8_t> data(3000);
  // 7 is odd, so the values repeat only after 256 bytes, and a lost or swapped byte shows in the
  // comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  std::atomic<bool> done{false};
  testing::RecordingHostConnection* com1 = connections_.Com(1);
  std::thread reader([&] {
    for (size_t at = 0; at < data.size(); at += 100) {
      // Each chunk of 100 is larger than the FIFO, so the reader has to wait whenever the program
      // holds delivery back.
      com1->Deliver(std::vector<uint8_t>(data.begin() + at, data.begin() + at + 100));
    }
    done = true;
  });
  while (!done) {
    InterruptsOff();
    // Bytes left pending by the off section are delivered here, on the program's thread, so
    // handlers may run on either thread during the test.
    InterruptsOn();
  }
  reader.join();
  EXPECT_EQ(Bytes(), data);
  EXPECT_EQ(IoRead8(kCom1 + 5) & kLsrOverrun, 0);
}

// A line with a receive descriptor and no reader thread, as a serial device has: only
// the program's own waits take its bytes, whose interrupts then run on its thread.
class DescriptorLineTest : public SoftwarePcTest {
 protected:
  // Stands in for Make, which would put in the recording connections and the driven clock; waiting
  // on a descriptor needs a clock that follows host time. line_ is null until the first register
  // access opens the port, and the PC owns what it points to.
  void MakeOnRealClock() {
    PcConfig config;
    config.connect = [this](int) -> hostport::OpenResult {
      auto made = std::make_unique<testing::DescriptorLine>();
      line_ = made.get();
      return {std::move(made), {}};
    };
    pc_ = std::make_unique<SoftwarePc>(std::move(config), realClock_);
    use_ = std::make_unique<ScopedPc>(*pc_);
  }
  // Idles until COM1's handler has seen `count` bytes, a few thousand times at most.
  void IdleFor(size_t count) {
    // One idle call may end at a tick or after only some of the bytes; the limit turns a lost byte
    // into a failed expectation rather than a hang.
    for (int wait = 0; wait < 5000 && Bytes().size() < count; ++wait) pc_->ReleaseTimeSlice();
  }

  RealClock realClock_;
  testing::DescriptorLine* line_ = nullptr;
};

TEST_F(DescriptorLineTest, BytesComeAsInterruptsOnTheIdlingThread) {
  MakeOnRealClock();
  ArmCom1();
  ASSERT_NE(line_, nullptr);
  ASSERT_TRUE(line_->Arrive({'Q', 'R', 'S'}));
  IdleFor(3);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{'Q', 'R', 'S'}));
  std::lock_guard<std::mutex> lock(Com1Received().mutex);
  for (std::thread::id thread : Com1Received().threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(DescriptorLineTest, InterruptsOffLeaveTheBytesOnTheLineUntilOn) {
  MakeOnRealClock();
  ArmCom1();
  ASSERT_TRUE(line_->Arrive({0x10, 0x02, 0x41}));
  InterruptsOff();
  pc_->ReleaseTimeSlice();
  pc_->ReleaseTimeSlice();
  EXPECT_EQ(line_->Waiting(), 3) << "not taken while interrupts are off";
  EXPECT_TRUE(Bytes().empty());
  // The UART has not seen the bytes at all: they are still on the line, not in its FIFO.
  EXPECT_EQ(IoRead8(kCom1 + 5) & (kLsrDataReady | kLsrOverrun), 0);
  InterruptsOn();
  // Turning interrupts on has nothing pending to deliver, so it takes an idle call to fetch the
  // bytes.
  IdleFor(3);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0x10, 0x02, 0x41}));
  EXPECT_EQ(line_->Waiting(), 0);
}

// A delay is a busy wait on a PC: the bytes that come meanwhile are in when it ends.
TEST_F(DescriptorLineTest, BytesArrivingDuringADelayAreInWhenItEnds) {
  MakeOnRealClock();
  ArmCom1();
  std::thread far([this] {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(line_->Arrive({static_cast<uint8_t>('a' + i)}));
  });
  // Once joined, all five bytes are on the line before the delay starts, and no idle call has
  // taken them.
  far.join();
  DelayMilliseconds(20);
  EXPECT_EQ(Bytes(), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_GE(line_->Reads(), 1);
}

}  // namespace
}  // namespace zz::pc
