/*
 * Models two cascaded interrupt controllers down to the vector the processor receives. Register
 * writes and request lines change the state, Pending picks what may interrupt, and Acknowledge
 * puts that choice in service, where it blocks its own and lower ranks until an end of interrupt.
 * After each change made through the pair, the slave's pending state is copied to the master's
 * cascade input, so the master decides whether anything is delivered.
 */
#include "platform/pc/pic_8259.h"

namespace zz::pc {

Pic8259::Pic8259(uint8_t vectorBase, uint8_t mask) : imr_(mask), vectorBase_(vectorBase) {}

uint8_t Pic8259::Read(int offset) const {
  if (offset == 1) return imr_;
  return readIsr_ ? isr_ : irr_;
}

void Pic8259::Write(int offset, uint8_t value) {
  if (offset == 0) {
    WriteCommand(value);
    return;
  }
  // The port is shared: during initialisation the byte is the next expected word, otherwise it is
  // the mask.
  switch (initStep_) {
    case 2:
      // The low three bits must be zero because the IRQ number is added later: 0x53 is stored as
      // 0x50, and IRQ 1 then gives 0x51.
      vectorBase_ = value & 0xF8;
      initStep_ = single_ ? (needIcw4_ ? 4 : 0) : 3;
      return;
    case 3:  // cascade wiring: fixed in this machine
      initStep_ = needIcw4_ ? 4 : 0;
      return;
    case 4:
      autoEoi_ = (value & kPicIcw4AutoEoi) != 0;
      initStep_ = 0;
      return;
    default:
      imr_ = value;
  }
}

void Pic8259::WriteCommand(uint8_t value) {
  if (value & kPicIcw1) {
    // The mask is cleared too, but irr_ stays, since it mirrors device lines that a reset does not
    // move.
    imr_ = 0;
    isr_ = 0;
    lowest_ = 7;
    readIsr_ = false;
    autoEoi_ = false;
    single_ = (value & kPicIcw1Single) != 0;
    needIcw4_ = (value & kPicIcw1NeedIcw4) != 0;
    initStep_ = 2;
    return;
  }
  if ((value & 0x18) == kPicOcw3) {
    if (value & kPicOcw3ReadRegister) readIsr_ = (value & kPicOcw3ReadIsr) != 0;
    return;
  }
  Ocw2(value);
}

void Pic8259::Ocw2(uint8_t value) {
  const bool rotate = value & kPicOcw2Rotate;
  const bool specific = value & kPicOcw2Specific;
  const bool eoi = value & kPicOcw2Eoi;
  const int level = value & kPicOcw2LevelMask;
  if (eoi) {
    std::optional<int> done = specific ? std::optional<int>(level) : HighestInService();
    // With nothing in service the command is ignored, rotation included.
    if (!done) return;
    isr_ &= static_cast<uint8_t>(~(1u << *done));
    if (rotate) lowest_ = static_cast<uint8_t>(*done);
  } else if (rotate && specific) {  // set priority: `level` becomes the lowest
    lowest_ = static_cast<uint8_t>(level);
  }
  // Rotation in automatic-EOI mode and the no-operation command change nothing here.
}

void Pic8259::SetRequest(int irq, bool level) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  irr_ = level ? (irr_ | bit) : (irr_ & ~bit);
}

std::optional<int> Pic8259::HighestInService() const {
  for (int rank = 0; rank < 8; ++rank) {
    // With lowest_ at 2 the scan runs 3, 4, 5, 6, 7, 0, 1, 2.
    int irq = (lowest_ + 1 + rank) & 7;
    if (isr_ & (1u << irq)) return irq;
  }
  return std::nullopt;
}

std::optional<int> Pic8259::Pending() const {
  if (initStep_ != 0) return std::nullopt;
  const uint8_t requests = irr_ & ~imr_;
  std::optional<int> busy = HighestInService();
  for (int rank = 0; rank < 8; ++rank) {
    int irq = (lowest_ + 1 + rank) & 7;
    // Tested before the request, so an IRQ in service also blocks its own line, which may still be
    // raised.
    if (busy && Rank(*busy) <= rank) return std::nullopt;
    if (requests & (1u << irq)) return irq;
  }
  return std::nullopt;
}

void Pic8259::Acknowledge(int irq) {
  // With automatic EOI nothing enters service, so a line still raised is pending again at once.
  if (!autoEoi_) isr_ |= static_cast<uint8_t>(1u << irq);
}

PicPair::PicPair(uint8_t masterMask, uint8_t slaveMask)
    : master_(0x08, masterMask), slave_(0x70, slaveMask) {}

uint8_t PicPair::Read(uint16_t port) const {
  return (port & ~1) == 0xA0 ? slave_.Read(port & 1) : master_.Read(port & 1);
}

void PicPair::Write(uint16_t port, uint8_t value) {
  if ((port & ~1) == 0xA0) {
    slave_.Write(port & 1, value);
  } else {
    master_.Write(port & 1, value);
  }
  UpdateCascade();
}

void PicPair::SetRequest(int irq, bool level) {
  if (irq >= 8) {
    slave_.SetRequest(irq - 8, level);
  } else {
    master_.SetRequest(irq, level);
  }
  UpdateCascade();
}

void PicPair::UpdateCascade() { master_.SetRequest(kCascadeIrq, slave_.Pending().has_value()); }

std::optional<uint8_t> PicPair::PendingVector() const {
  std::optional<int> irq = master_.Pending();
  if (!irq) return std::nullopt;
  if (*irq == kCascadeIrq) {
    std::optional<int> slaveIrq = slave_.Pending();
    if (!slaveIrq) return std::nullopt;
    return static_cast<uint8_t>(slave_.VectorBase() + *slaveIrq);
  }
  return static_cast<uint8_t>(master_.VectorBase() + *irq);
}

uint8_t PicPair::Acknowledge() {
  // Call only while PendingVector has a value; dereferencing an empty optional is undefined.
  int irq = *master_.Pending();
  master_.Acknowledge(irq);
  uint8_t vector;
  if (irq == kCascadeIrq) {
    int slaveIrq = *slave_.Pending();
    slave_.Acknowledge(slaveIrq);
    vector = static_cast<uint8_t>(slave_.VectorBase() + slaveIrq);
  } else {
    vector = static_cast<uint8_t>(master_.VectorBase() + irq);
  }
  UpdateCascade();
  return vector;
}

}  // namespace zz::pc
