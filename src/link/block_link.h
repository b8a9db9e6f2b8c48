// The block link to the control: opens the port (probing the rate when none is given),
// carries one block at a time in either direction with the handshake of block_format.h,
// and counts the transmission trouble of received blocks for the list file's statistics.
// Results are `ResultCode`s (texts in common/result_text.h). One link per run: `BlockLink()`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/result_code.h"
#include "link/block_link_state.h"
#include "link/link_port.h"

namespace zz {

inline constexpr ResultCode kLinkTimeout = 1;             // no answer / no check byte
inline constexpr ResultCode kLinkNoEnq = 2;               // three bytes, none an ENQ
inline constexpr ResultCode kLinkNoTextStart = 3;         // no DLE STX in time
inline constexpr ResultCode kLinkBadControl = 4;          // unexpected control byte
inline constexpr ResultCode kLinkBlockTooLarge = 5;       // text longer than the buffer
inline constexpr ResultCode kLinkBadCheck = 6;            // third bad block
inline constexpr ResultCode kLinkNoAnswer = kResultNoAnswer;  // no DLE '0'
inline constexpr ResultCode kLinkCollision = 9;           // ENQ in answer to ENQ
inline constexpr ResultCode kLinkNoAcknowledge = 10;      // no DLE '1' or NAK
inline constexpr ResultCode kLinkThreeNaks = 11;          // NAK to three transmissions
inline constexpr ResultCode kLinkTextTooSlow = 12;        // block time limit exceeded
inline constexpr ResultCode kLinkNotOpen = 13;
inline constexpr ResultCode kLinkCannotOpen = 14;
inline constexpr ResultCode kLinkBadSettings = 15;
inline constexpr ResultCode kLinkNoTelegram = 16;         // nothing where ENQ or EOT was due

// The rates tried, in order, when no rate is given.
inline constexpr int32_t kRateSearchTable[] = {9600, 19200, 38400, 57600, 115200, 4800,
                                               2400, 1200,  600,   300,   150,    110};

// How a connection starts: at once, or only once what a control still sends of an
// earlier run's exchange has been read away and the line is quiet (a few seconds at
// most, and nothing to wait for on a line that is quiet from the start).
enum class LineStart { kAtOnce, kAfterQuiet };

// Opens the port with 8 data bits, 1 stop bit and `parity`. `baud` 0 searches the rate
// and leaves the rate found in `baud` (0 when none answered). irq 0 is the port's
// default. Results kResultOk, kLinkNoAnswer, kLinkCannotOpen, kLinkBadSettings.
ResultCode LinkOpen(std::string_view portName, int irq, int32_t& baud, char parity,
                    LineStart start = LineStart::kAtOnce);
// Restores the line as found at open and closes the port. kResultOk or kLinkNotOpen.
ResultCode LinkClose();

// Sends one block. Results kResultOk, kLinkTimeout, kLinkBadControl, kLinkNoAnswer,
// kLinkCollision (the control's ENQ is consumed: receive its block with
// `LinkReceiveAfterEnq`), kLinkNoAcknowledge, kLinkThreeNaks, kLinkNotOpen.
ResultCode LinkSendBlock(std::span<const uint8_t> text);

// Receives one block into `buffer` (its size is the capacity). `length` is written only
// on success. Results kResultOk, kLinkTimeout..kLinkBadCheck, kLinkTextTooSlow,
// kLinkNotOpen, kLinkNoTelegram; on kLinkBlockTooLarge the buffer holds the first bytes.
// Here and in the send, a port that is open but whose line takes no bytes (its host
// connection failed) gives kLinkNoAnswer.
ResultCode LinkReceiveBlock(std::span<uint8_t> buffer, size_t& length);
// The same for a block whose ENQ has already been read (after a send collision).
ResultCode LinkReceiveAfterEnq(std::span<uint8_t> buffer, size_t& length);

bool LinkIsOpen();
// Whether no received byte waits; a port that is not open holds none.
bool LinkInputEmpty();
// The port's UART type; none when the port is not open.
std::optional<UartType> LinkUartType();

TransferStatistics LinkGetStatistics();
void LinkClearStatistics();

}  // namespace zz
