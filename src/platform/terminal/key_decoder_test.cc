/*
 * Byte strings are fed to the decoder in chosen reads and the resulting keys are compared as whole
 * lists, so a missing, extra or reordered key fails. Where a read ends and whether the time-out
 * follows are part of the input, because they decide between Escape, Alt and a sequence.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/pc_key_codes.h"

namespace zz::terminal {
namespace {

// The keys of `reads`, each a read of its own, as the terminal delivered them.
std::vector<KeyCode> DecodeReads(std::initializer_list<std::string_view> reads,
                                 bool timeoutAtEnd = false) {
  KeyDecoder decoder;
  std::deque<KeyCode> keys;
  for (std::string_view read : reads) {
    // Forgets that a pending ESC came in an earlier read, so a key in this read cannot turn it
    // into Alt.
    decoder.BeginRead();
    for (char b : read) decoder.Feed(static_cast<uint8_t>(b), keys);
  }
  // Only the end of the input times out; an ESC that ends an earlier read is still pending when
  // the next read begins.
  if (timeoutAtEnd) decoder.Timeout(keys);
  return {keys.begin(), keys.end()};
}

std::vector<KeyCode> Decode(std::string_view bytes, bool timeoutAtEnd = false) {
  return DecodeReads({bytes}, timeoutAtEnd);
}

// The numbers before `~` have gaps: 15 is F5 (15 - 10), 17 is F6 (17 - 11) and 23 is F11 (23 -
// 12). No time-out is given, so the final byte alone must complete the key.
TEST(KeyDecoder, SequencesBecomePcScanCodes) {
  struct Case {
    const char* bytes;
    KeyCode key;
  } cases[] = {
      {"\x1b[A", kUpKey},        {"\x1b[B", kDownKey},      {"\x1b[C", kRightKey},
      {"\x1b[D", kLeftKey},      {"\x1bOA", kUpKey},        {"\x1b[H", kHomeKey},
      {"\x1b[F", kEndKey},       {"\x1b[1~", kHomeKey},     {"\x1b[4~", kEndKey},
      {"\x1b[2~", kInsertKey},   {"\x1b[3~", kDeleteKey},   {"\x1b[5~", kPageUpKey},
      {"\x1b[6~", kPageDownKey}, {"\x1bOP", 0x3B00},        {"\x1bOS", 0x3E00},
      {"\x1b[15~", 0x3F00},      {"\x1b[17~", 0x4000},      {"\x1b[21~", 0x4400},
      {"\x1b[23~", 0x8500},      {"\x1b[24~", 0x8600},      {"\x1b[[A", 0x3B00},
      {"\x1b[1;5A", kUpKey},     {"\x1b[Z", kShiftTabKey},  {"\x1bOM", kEnterKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes), std::vector<KeyCode>{c.key}) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, PlainBytesAreKeysAtOnce) {
  EXPECT_EQ(Decode("wJ\r"), (std::vector<KeyCode>{0x1177, 0x244A, kEnterKey}));
  EXPECT_EQ(Decode("\x7f"), std::vector<KeyCode>{kBackspaceKey});
}

TEST(KeyDecoder, LoneEscapeNeedsTheTimeout) {
  KeyDecoder decoder;
  std::deque<KeyCode> keys;
  decoder.Feed(kEscape, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout(keys);
  EXPECT_EQ(std::vector<KeyCode>(keys.begin(), keys.end()), std::vector<KeyCode>{kEscapeKey});
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, EscapeBeforeAKeyOfALaterReadIsTwoKeys) {
  EXPECT_EQ(DecodeReads({"\x1b", "w"}), (std::vector<KeyCode>{kEscapeKey, 0x1177}));
  // The second ESC settles the first as a key and then waits for the time-out itself.
  EXPECT_EQ(Decode("\x1b\x1b", true), (std::vector<KeyCode>{kEscapeKey, kEscapeKey}));
  // The bracket came in a later read than the ESC, so the time-out gives Escape alone and the
  // bracket is dropped.
  EXPECT_EQ(DecodeReads({"\x1b", "["}, true), std::vector<KeyCode>{kEscapeKey});
  EXPECT_EQ(DecodeReads({"\x1b", "O"}, true), std::vector<KeyCode>{kEscapeKey});
  // Alt needs a printable byte, 20h to 7Eh; Ctrl+A stays a key of its own even in the same read.
  EXPECT_EQ(Decode("\x1b\x01"), (std::vector<KeyCode>{kEscapeKey, 0x1E01}));
}

// The literals for 1 and 0 are split because a hex escape would swallow the digit. The time-out
// matters only to the last two cases, which could still become sequences.
TEST(KeyDecoder, EscapeAndAPrintableKeyInOneReadAreAlt) {
  struct Case {
    std::string_view bytes;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"\x1bx", {0x2D00}},           // Alt-X: scan code, no character
      {"\x1bX", {0x2D00}},           // Alt-Shift-X
      {"\x1bw\x1bj", {0x1100, 0x2400}},
      {"\x1b" "1", {0x7800}},           // Alt-1 .. Alt-0, Alt-- and Alt-= have codes of their own
      {"\x1b" "0", {0x8100}},
      {"\x1b=", {0x8300}},
      {"\x1b ", {0x3900}},
      {"\x1b[", {0x1A00}},           // Alt-[ and Alt-O, once nothing follows
      {"\x1bO", {0x1800}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, true), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
  EXPECT_EQ(Decode("\x1b[A", true), std::vector<KeyCode>{kUpKey});  // still a sequence
}

TEST(KeyDecoder, UnknownOrBrokenSequencesAreDropped) {
  EXPECT_TRUE(Decode("\x1b[99~").empty());
  EXPECT_TRUE(Decode("\x1b[12;3x").empty());
  EXPECT_TRUE(Decode("\x1b[1;2", true).empty());
  // The seventeenth digit exceeds the length limit; the rest is skipped up to `~`, and the w after
  // it is a key again.
  EXPECT_EQ(Decode("\x1b[99999999999999999999~w"), std::vector<KeyCode>{0x1177});
  EXPECT_EQ(Decode("\x1b[1\x01w"), std::vector<KeyCode>{0x1177});
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCp437Character) {
  EXPECT_EQ(Decode("\xC3\xBC"), std::vector<KeyCode>{0x0081});  // ü
  // The w is no continuation byte, so it ends the character and is then decoded afresh as a key.
  EXPECT_EQ(Decode("\xC3w"), std::vector<KeyCode>{0x1177});    // broken: lost
  EXPECT_TRUE(Decode("\x80\xBF").empty());
  EXPECT_TRUE(Decode("\xE2\x82\xAC").empty());  // € has no CP437 form
}

TEST(PcKeyCodes, BytesCarryTheirKeysScanCode) {
  EXPECT_EQ(KeyFromByte('w'), 0x1177);
  EXPECT_EQ(KeyFromByte('W'), 0x1157);
  EXPECT_EQ(KeyFromByte('a'), 0x1E61);
  EXPECT_EQ(KeyFromByte('1'), 0x0231);
  EXPECT_EQ(KeyFromByte(' '), 0x3920);
  EXPECT_EQ(KeyFromByte('\r'), kEnterKey);
  EXPECT_EQ(KeyFromByte('\n'), kCtrlEnterKey);
  EXPECT_EQ(KeyFromByte(27), kEscapeKey);
  EXPECT_EQ(KeyFromByte(1), 0x1E01);  // Ctrl+A
  EXPECT_EQ(KeyFromByte(0x81), 0x0081);
  EXPECT_EQ(FunctionKey(1), 0x3B00);
  EXPECT_EQ(FunctionKey(10), 0x4400);
  // F11 and F12 do not continue the run of F1 to F10: F10 is 3Bh + 9 = 44h, but F12 is 86h.
  EXPECT_EQ(FunctionKey(12), 0x8600);
}

}  // namespace
}  // namespace zz::terminal
