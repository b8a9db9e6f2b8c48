// The two 8259 interrupt controllers of an AT: the master at 0x20/0x21 with the slave
// cascaded on its IRQ 2 at 0xA0/0xA1. Requests are level sensitive: a device's line
// stays a request until the device drops it, so a UART whose FIFO still holds bytes after
// the end of interrupt is served again.
#pragma once

#include <cstdint>
#include <optional>

namespace zz::pc {

// Command port writes.
inline constexpr uint8_t kPicIcw1 = 0x10;       // with bit 4: initialisation starts
inline constexpr uint8_t kPicIcw1NeedIcw4 = 0x01;
inline constexpr uint8_t kPicIcw1Single = 0x02;
inline constexpr uint8_t kPicIcw4AutoEoi = 0x02;
inline constexpr uint8_t kPicOcw3 = 0x08;       // bits 4..3 = 01: OCW3, else OCW2
inline constexpr uint8_t kPicOcw3ReadRegister = 0x02;
inline constexpr uint8_t kPicOcw3ReadIsr = 0x01;
inline constexpr uint8_t kPicOcw2Rotate = 0x80;
inline constexpr uint8_t kPicOcw2Specific = 0x40;
inline constexpr uint8_t kPicOcw2Eoi = 0x20;
inline constexpr uint8_t kPicOcw2LevelMask = 0x07;

class Pic8259 {
 public:
  Pic8259(uint8_t vectorBase, uint8_t mask);

  // offset 0: command / IRR or ISR; offset 1: mask / initialisation words.
  uint8_t Read(int offset) const;
  void Write(int offset, uint8_t value);

  void SetRequest(int irq, bool level);
  // The request the controller would pass to the processor now: unmasked and of higher
  // priority than everything in service.
  std::optional<int> Pending() const;
  void Acknowledge(int irq);

  uint8_t VectorBase() const { return vectorBase_; }
  uint8_t Mask() const { return imr_; }
  uint8_t InService() const { return isr_; }
  uint8_t LowestPriority() const { return lowest_; }

 private:
  // 0 the highest priority .. 7 the lowest, in the current rotation.
  int Rank(int irq) const { return (irq - lowest_ + 7) & 7; }
  std::optional<int> HighestInService() const;
  void WriteCommand(uint8_t value);
  void Ocw2(uint8_t value);

  uint8_t irr_ = 0;
  uint8_t imr_;
  uint8_t isr_ = 0;
  uint8_t lowest_ = 7;
  uint8_t vectorBase_;
  bool readIsr_ = false;
  bool autoEoi_ = false;
  bool single_ = false;
  bool needIcw4_ = false;
  int initStep_ = 0;  // 0 operating; 2, 3, 4: the next initialisation word expected
};

// The master and slave pair as the bus sees it.
class PicPair {
 public:
  PicPair(uint8_t masterMask, uint8_t slaveMask);

  static bool Serves(uint16_t port) { return (port & ~1) == 0x20 || (port & ~1) == 0xA0; }
  uint8_t Read(uint16_t port) const;
  void Write(uint16_t port, uint8_t value);

  void SetRequest(int irq, bool level);  // irq 0..15
  std::optional<uint8_t> PendingVector() const;
  // The processor takes the pending interrupt; returns its vector.
  uint8_t Acknowledge();

  const Pic8259& Master() const { return master_; }
  const Pic8259& Slave() const { return slave_; }

 private:
  static constexpr int kCascadeIrq = 2;
  void UpdateCascade();

  Pic8259 master_;
  Pic8259 slave_;
};

}  // namespace zz::pc
