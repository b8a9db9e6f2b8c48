// The registers the port driver programs: the 8250/16550 UART at a COM port's base
// address and the two 8259 interrupt controllers.
#pragma once

#include <array>
#include <cstdint>

namespace zz {

// UART register offsets.
inline constexpr uint16_t kRegData = 0;     // RBR / THR; DLL while LCR bit 7 is set
inline constexpr uint16_t kRegIer = 1;      // DLM while LCR bit 7 is set
inline constexpr uint16_t kRegIirFcr = 2;   // IIR read, FCR write
inline constexpr uint16_t kRegLcr = 3;
inline constexpr uint16_t kRegMcr = 4;
inline constexpr uint16_t kRegLsr = 5;
inline constexpr uint16_t kRegMsr = 6;
inline constexpr uint16_t kRegScratch = 7;

inline constexpr uint8_t kIerReceivedData = 0x01;
inline constexpr uint8_t kIirNoInterrupt = 0x01;
inline constexpr uint8_t kIirNotAUart = 0x30;   // bits that a UART never sets
inline constexpr uint8_t kIirFifoBits = 0xC0;
inline constexpr uint8_t kFcrFifoOnClearTrigger1 = 0x07;
inline constexpr uint8_t kFcrFifoOffClear = 0x06;
inline constexpr uint8_t kFcrFifoTest = 0xCF;
inline constexpr uint8_t kLcrDivisorLatch = 0x80;
inline constexpr uint8_t kLcrWordLength = 0x03;
inline constexpr uint8_t kLcrTwoStopBits = 0x04;
inline constexpr uint8_t kLcrParityOdd = 0x08;
inline constexpr uint8_t kLcrParityEven = 0x18;
inline constexpr uint8_t kMcrDtr = 0x01;
inline constexpr uint8_t kMcrRts = 0x02;
inline constexpr uint8_t kMcrOut2 = 0x08;
inline constexpr uint8_t kLsrOverrun = 0x02;
inline constexpr uint8_t kLsrTransmitterEmpty = 0x20;

inline constexpr int32_t kDivisorBase = 115200;

// 8259 ports and commands.
inline constexpr uint16_t kPicMasterCommand = 0x20;
inline constexpr uint16_t kPicMasterMask = 0x21;
inline constexpr uint16_t kPicSlaveCommand = 0xA0;
inline constexpr uint16_t kPicSlaveMask = 0xA1;
inline constexpr uint8_t kPicEndOfInterrupt = 0x20;
inline constexpr uint8_t kPicIrq2Lowest = 0xC2;  // order 3 4 5 6 7 0 1 2
inline constexpr uint8_t kPicIrq1Lowest = 0xC1;  // order 2 3 4 5 6 7 0 1: the slave first
inline constexpr uint8_t kPicIrq7Lowest = 0xC7;  // order 0..7, the power-on order

// The bit to clear in a controller's mask register for IRQ mod 8.
inline constexpr std::array<uint8_t, 8> kIrqEnableMask = {0xFE, 0xFD, 0xFB, 0xF7,
                                                          0xEF, 0xDF, 0xBF, 0x7F};

inline constexpr uint16_t kFirstMasterVector = 0x08;
inline constexpr uint16_t kLastMasterVector = 0x0F;
inline constexpr uint16_t kFirstSlaveVector = 0x70;
inline constexpr uint16_t kLastSlaveVector = 0x77;

}  // namespace zz
