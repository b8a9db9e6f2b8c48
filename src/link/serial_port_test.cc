/*
 * Opens and closes COM ports on an emulated PC and checks four things: the result code, the exact
 * port reads and writes, the interrupt vector and the interrupt controller's mask and priority.
 * Each test first calls Make, with a PcConfig when the machine must differ from the default, and
 * only then opens a port. The tests on failed opens check that vector and mask stay as they were,
 * which holds because PortOpen touches them after its last possible failure. Expected values rest
 * on the machine's starting masks, 0xB8 on the master and 0xBD on the slave.
 */
#include "link/serial_port.h"

#include <gtest/gtest.h>

#include "link/port_line.h"
#include "link/testing/serial_port_fixture.h"
#include "link/uart_registers.h"
#include "platform/pc/testing/allocation_refusing_pc.h"

namespace zz {

namespace {

constexpr uint16_t kCom1 = 0x3F8;

// Does nothing when called; the tests compare its address to see whether the vector was taken over
// and given back.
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
  // The digits decide the result: COM12 parses to (0 + 1) * 10 + 1 = 11, a valid number beyond the
  // four ports, COM68 to 67, the last valid one, and COM69 to 68, which is out of range. COM0
  // gives -1. The colon in "COM1:" is no digit and is ignored.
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
  // Four of these lie directly beside the allowed ranges 0x08..0x0F and 0x70..0x77. The low byte
  // of 0x100 is 0, the value that asks for the default, so the check has to see all sixteen bits.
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
  // The order matters as much as the values. Line settings are saved first because detection
  // overwrites LCR and, through the divisor latch, the divisor's high byte. Divisors are 115200 /
  // 19200 = 6 and 115200 / 9600 = 12 (0x0C). Mask 0xB8 loses bit 4 for IRQ 4 and becomes 0xA8. IER
  // is enabled only after buffer, vector and mask are ready, so no interrupt finds them half set
  // up.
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
  // The false argument selects the master controller, where 0xC2 made IRQ 2 the lowest and so IRQ
  // 3 the highest.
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
  // The UART is silenced before the mask bit returns: 0xA8 | 0x10 = 0xB8. MCR loses only OUT2,
  // 0x0B to 0x03, so DTR and RTS stay on.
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
  // A byte that still gets through shows that the first open's vector, mask and ring survived the
  // refused one.
  Com(1).Deliver({'k'});
  uint8_t byte = 0;
  EXPECT_EQ(PortGetChar(0, byte, 0), GetCharResult::kByte);
  EXPECT_EQ(byte, 'k');
}

struct TypeCase {
  pc::UartKind kind;
  UartType type;
  // IIR's top two bits, set only where PortOpen switched a FIFO on, that is for types above
  // kNoFifo.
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
    // Detection runs before the open because it rewrites IER, FCR and MCR, which would stop a port
    // already receiving.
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
  // PortOpen gives up on the first IIR read, before it marks the port open, so there is nothing to
  // undo.
  EXPECT_EQ(Issued(kCom1), std::vector<pc::IoAccess>{R(kCom1 + 2)}) << "only the presence test";
}

TEST_F(SerialPortTest, NoMemoryForTheBufferLeavesNothingInstalled) {
  Make();
  const uint8_t mask = pc::IoRead8(0x21);
  // The first request is refused and the second goes through, which lets the same machine show
  // both the failure and the retry.
  pc::testing::AllocationRefusingPc refusing(*pc_, 1);
  pc::ScopedPc use(refusing);
  EXPECT_EQ(OpenResult("COM1", 0), PortResult::kNoMemory);
  EXPECT_EQ(refusing.Requests(), 1);
  EXPECT_FALSE(PortIsOpen(0));
  EXPECT_EQ(pc::GetInterruptVector(0x0C), nullptr);
  EXPECT_EQ(pc::IoRead8(0x21), mask);
  // Works only because the failed open cleared the open flag; otherwise this would be
  // kAlreadyOpen.
  EXPECT_EQ(Opened("COM1", 0), 0) << "a later open can succeed";
  EXPECT_EQ(refusing.Requests(), 2);
}

TEST_F(SerialPortTest, BaseAddressComesFromTheBiosOrTheDefault) {
  pc::PcConfig config;
  // An unlisted port has a BIOS word of 0, which sends PortOpen to its default address table.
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
  // COM2 was opened earlier on the same vector 0x0B, so COM3's entry has replaced it there and the
  // byte lands in COM3's ring.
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
  // Each open clears just its own bit in the mask it reads, so the three add up: 0xB8 becomes
  // 0x80.
  EXPECT_EQ(pc::IoRead8(0x21) & 0x38, 0x00) << "IRQ 3, 4 and 5 unmasked";
}

TEST_F(SerialPortTest, PriorityOrderStaysChangedUntilTheLastPortCloses) {
  Make();
  ASSERT_EQ(Opened("COM1", 0), 0);
  ASSERT_EQ(Opened("COM2", 0), 1);
  trace_.Clear();
  EXPECT_EQ(PortClose(0), PortResult::kOk);
  EXPECT_EQ(pc_->PicLowestPriority(false), 2);
  // The controller is shared, so closing COM1 must not reset the order while COM2 is open with its
  // priority change in force.
  for (const pc::IoAccess& a : trace_.All()) EXPECT_NE(a, W(0x20, 0xC7));
  EXPECT_EQ(PortClose(1), PortResult::kOk);
  EXPECT_EQ(pc_->PicLowestPriority(false), 7);
  EXPECT_EQ(pc::IoRead8(0x21), 0xB8);
}

TEST_F(SerialPortTest, SlaveVectorUnmasksTheSlaveAndEndsInterruptsOnBoth) {
  pc::PcConfig config;
  // IRQ 10 is the slave's third line and arrives at 0x70 + 2, hence vector 0x72 and mask bit 2:
  // 0xBD & 0xFB = 0xB9.
  config.com[0].irq = 10;
  Make(std::move(config));
  ASSERT_EQ(Opened("COM1", 0x72), 0);
  EXPECT_EQ(pc::IoRead8(0xA1), 0xBD & 0xFB);
  // The slave reaches the master through IRQ 2, so making IRQ 1 the lowest puts the slave's
  // interrupts first.
  EXPECT_EQ(pc_->PicLowestPriority(false), 1);
  trace_.Clear();
  Com(1).Deliver({0x42});
  // The routine reads the data register alone, with no IIR or LSR read, then ends the interrupt on
  // the master and on the slave; without the second one the slave would hold back further
  // interrupts of this line.
  EXPECT_EQ(Issued(kCom1), (std::vector<pc::IoAccess>{R(kCom1), W(0x20, 0x20), W(0xA0, 0x20)}));
  uint8_t byte = 0;
  EXPECT_EQ(PortGetChar(0, byte, 0), GetCharResult::kByte);
  EXPECT_EQ(byte, 0x42);
  EXPECT_EQ(PortClose(0), PortResult::kOk);
  EXPECT_EQ(pc::IoRead8(0xA1), 0xBD);
}

}  // namespace

}  // namespace zz
