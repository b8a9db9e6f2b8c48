/*
 * Drives a PicPair through its ports and request lines and checks the vectors and register state
 * that result. Each test builds its own pair with chosen power-on masks, so no state carries over.
 * Lines stay raised until a test drops them, so a request can become pending again after its end
 * of interrupt.
 */
#include "platform/pc/pic_8259.h"

#include <gtest/gtest.h>

namespace zz::pc {
namespace {

TEST(Pic8259, MaskedRequestIsHeldUntilUnmasked) {
  PicPair pic(0xFF, 0xFF);
  pic.SetRequest(4, true);
  EXPECT_FALSE(pic.PendingVector());
  // 0xEF clears only bit 4, and IRQ 4 on the master's base gives 0x08 + 4 = 0x0C.
  pic.Write(0x21, 0xEF);
  EXPECT_EQ(pic.PendingVector(), 0x0C);
  EXPECT_EQ(pic.Read(0x21), 0xEF);
}

TEST(Pic8259, InServiceBlocksEqualAndLowerUntilNonSpecificEoi) {
  PicPair pic(0x00, 0xFF);
  pic.SetRequest(4, true);
  EXPECT_EQ(pic.Acknowledge(), 0x0C);
  EXPECT_FALSE(pic.PendingVector()) << "still requesting, but in service";
  pic.SetRequest(5, true);
  EXPECT_FALSE(pic.PendingVector());
  pic.SetRequest(3, true);
  EXPECT_EQ(pic.PendingVector(), 0x0B) << "higher priority nests";
  // Only IRQ 4 was in service; IRQ 3 was pending but never acknowledged, so this leaves nothing in
  // service.
  pic.Write(0x20, 0x20);
  EXPECT_EQ(pic.Master().InService(), 0);
  EXPECT_EQ(pic.PendingVector(), 0x0B);
}

TEST(Pic8259, SetPriorityRotatesTheOrder) {
  PicPair pic(0x00, 0xFF);
  // 0xC2 is rotate (0x80) plus specific (0x40) plus level 2, without the EOI bit.
  pic.Write(0x20, 0xC2);  // IRQ 2 lowest: 3 4 5 6 7 0 1 2
  EXPECT_EQ(pic.Master().LowestPriority(), 2);
  pic.SetRequest(0, true);
  pic.SetRequest(4, true);
  EXPECT_EQ(pic.PendingVector(), 0x0C);
  pic.Write(0x20, 0xC7);  // power-on order again
  EXPECT_EQ(pic.PendingVector(), 0x08);
}

TEST(Pic8259, EoiClearsTheHighestInServiceInTheCurrentOrder) {
  PicPair pic(0x00, 0xFF);
  pic.Write(0x20, 0xC2);
  pic.SetRequest(0, true);
  pic.Acknowledge();       // IRQ 0 in service
  pic.SetRequest(4, true);  // outranks IRQ 0 now
  pic.Acknowledge();
  EXPECT_EQ(pic.Master().InService(), 0x11);
  // IRQ 4 has rank 1 and IRQ 0 rank 5 here, so bit 4 is cleared; the power-on order would have
  // ended IRQ 0.
  pic.Write(0x20, 0x20);
  EXPECT_EQ(pic.Master().InService(), 0x01);
}

TEST(Pic8259, SpecificAndRotatingEois) {
  PicPair pic(0x00, 0xFF);
  pic.SetRequest(3, true);
  pic.Acknowledge();
  // Were this line left raised, IRQ 3 would be acknowledged ahead of IRQ 5 after the rotation
  // below.
  pic.SetRequest(3, false);
  pic.SetRequest(1, true);
  pic.Acknowledge();
  EXPECT_EQ(pic.Master().InService(), 0x0A);
  pic.Write(0x20, 0x63);  // specific EOI for IRQ 3
  EXPECT_EQ(pic.Master().InService(), 0x02);
  pic.Write(0x20, 0xA0);  // rotate on non-specific EOI: IRQ 1 becomes the lowest
  EXPECT_EQ(pic.Master().InService(), 0x00);
  EXPECT_EQ(pic.Master().LowestPriority(), 1);
  pic.SetRequest(5, true);
  pic.Acknowledge();
  pic.Write(0x20, 0xE5);  // rotate on specific EOI
  EXPECT_EQ(pic.Master().LowestPriority(), 5);
  EXPECT_EQ(pic.Master().InService(), 0x00);
}

TEST(Pic8259, SlaveCascadesThroughMasterIrq2) {
  PicPair pic(0xFB, 0xFF);
  pic.SetRequest(11, true);
  EXPECT_FALSE(pic.PendingVector()) << "masked at the slave";
  // IRQ 11 is the slave's input 3: mask bit 3 opens it, and its vector is 0x70 + 3.
  pic.Write(0xA1, 0xF7);
  EXPECT_EQ(pic.PendingVector(), 0x73);
  EXPECT_EQ(pic.Acknowledge(), 0x73);
  EXPECT_EQ(pic.Master().InService(), 0x04);
  EXPECT_EQ(pic.Slave().InService(), 0x08);
  pic.Write(0x20, 0x20);  // master first, then slave
  EXPECT_FALSE(pic.PendingVector()) << "the slave still has it in service";
  pic.Write(0xA0, 0x20);
  EXPECT_EQ(pic.PendingVector(), 0x73);
  pic.Write(0x21, 0xFF);
  EXPECT_FALSE(pic.PendingVector()) << "cascade input masked";
}

TEST(Pic8259, Ocw3SelectsIsrOrIrrAndInitialisationResets) {
  PicPair pic(0x00, 0xFF);
  pic.SetRequest(6, true);
  EXPECT_EQ(pic.Read(0x20), 0x40);
  pic.Acknowledge();
  // The request line is still up, so both registers read 0x40; the drop below tells them apart.
  pic.Write(0x20, 0x0B);
  EXPECT_EQ(pic.Read(0x20), 0x40);
  pic.Write(0x20, 0x0A);
  pic.SetRequest(6, false);
  EXPECT_EQ(pic.Read(0x20), 0x00);

  // IRQ 6 is still in service here, as no EOI was sent; ICW1 clears it.
  pic.Write(0x20, 0x11);  // ICW1 with ICW4, cascade
  EXPECT_FALSE(pic.PendingVector()) << "no requests while initialising";
  pic.Write(0x21, 0x50);  // ICW2
  pic.Write(0x21, 0x04);  // ICW3
  pic.Write(0x21, 0x01);  // ICW4
  EXPECT_EQ(pic.Master().InService(), 0);
  EXPECT_EQ(pic.Master().VectorBase(), 0x50);
  pic.SetRequest(1, true);
  EXPECT_EQ(pic.PendingVector(), 0x51);
}

}  // namespace
}  // namespace zz::pc
