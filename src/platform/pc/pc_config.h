// Which COM ports the software PC has and where each one's line goes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/hostport/host_connection.h"
#include "platform/pc/uart_model.h"

namespace zz::pc {

// Opens the host side of COM<com> (1..4); on failure the result says why (device missing,
// port in use). The same type as hostport::ConnectionFactory.
using HostConnectionFactory = std::function<hostport::OpenResult(int com)>;

struct ComPortConfig {
  bool mapped = true;         // a UART sits at `baseAddress` and the BIOS lists it
  bool listedInBios = true;   // false: the BIOS data area word reads 0 although mapped
  uint16_t baseAddress = 0;   // 0: the standard address of the port
  int irq = -1;  // -1: the standard wiring (COM1/COM3 IRQ 4, COM2/COM4 and a COM3 at 0x3220 IRQ 3)
  UartKind kind = UartKind::k16550A;
  UartPowerOn powerOn;
};

struct PcConfig {
  std::array<ComPortConfig, 4> com;
  HostConnectionFactory connect;  // empty: no port has a host connection
  // The masks a BIOS leaves: timer, keyboard, cascade and floppy enabled.
  uint8_t masterMask = 0xB8;
  uint8_t slaveMask = 0xBD;
  uint32_t startTick = 0;  // the BIOS tick count when the clock reads 0
};

inline constexpr std::array<uint16_t, 4> kStandardComBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<int, 4> kStandardComIrq = {4, 3, 4, 3};

// Where the UART of COM<index + 1> decodes.
inline uint16_t ComBase(const PcConfig& config, int index) {
  const uint16_t base = config.com[index].baseAddress;
  return base ? base : kStandardComBase[index];
}

}  // namespace zz::pc
