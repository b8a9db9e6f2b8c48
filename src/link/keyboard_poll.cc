/*
 * Polls the BIOS keyboard buffer; both readers check KeyWaiting first, since a BIOS key read on an
 * empty buffer would block.
 */
#include "link/keyboard_poll.h"

#include "platform/pc/pc_operations.h"
#include "platform/terminal/keys.h"

namespace zz {

namespace {
constexpr uint16_t kBdaKeyboardHead = 0x1A;
constexpr uint16_t kBdaKeyboardTail = 0x1C;
}  // namespace

bool KeyWaiting() {
  return pc::BiosDataWord(kBdaKeyboardHead) != pc::BiosDataWord(kBdaKeyboardTail);
}

uint16_t ReadKey() {
  if (!KeyWaiting()) return 0;
  const terminal::KeyCode key = pc::BiosReadKey();
  const uint8_t character = terminal::KeyChar(key);
  // The scan code is the high byte: F1, read as 3B00h, gives 13Bh, clear of all 8-bit characters.
  return character ? character : static_cast<uint16_t>(kExtendedKeyBase + (key >> 8));
}

bool EscapePressed() {
  if (!KeyWaiting()) return false;
  return terminal::KeyChar(pc::BiosReadKey()) == kAsciiEscape;
}

bool StopSignalled() { return terminal::Keys().StopSignalled(); }

}  // namespace zz
