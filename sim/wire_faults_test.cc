#include "sim/wire_faults.h"

#include <gtest/gtest.h>

#include <string>

namespace zz::sim {
namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The text and check byte of a frame without DLE in its text.
struct Parsed {
  Bytes text;
  uint8_t check;
};
Parsed Parse(const Bytes& frame) {
  return {Bytes(frame.begin() + 2, frame.end() - 3), frame.back()};
}

// The fault the XOR check byte cannot see: the last 00h of the chosen telegram goes,
// the check byte still fits, and every other block goes out as it is.
TEST(WireFaultsTest, DropZeroTakesTheLastNulOfTheChosenTelegramOnly) {
  FaultPlan plan;
  plan.dropZeroCode = "S_FL";
  plan.dropZeroTelegram = 2;
  WireFaults faults(plan);
  const Bytes blocks[] = {Text(std::string("S_DR\0\0\0\5A.H\0", 12)),
                          Text(std::string("S_FL\0ab\0c", 9)),
                          Text(std::string("S_FL\0ab\0c", 9)),
                          Text(std::string("S_FL\0ab\0c", 9))};
  std::vector<Bytes> sent;
  for (const Bytes& text : blocks) {
    Bytes frame = EncodeBlock(text);
    faults.DamageSentBlock(frame);
    sent.push_back(frame);
  }
  EXPECT_EQ(sent[0], EncodeBlock(blocks[0]));
  EXPECT_EQ(sent[1], EncodeBlock(blocks[1]));
  EXPECT_EQ(sent[3], EncodeBlock(blocks[3]));
  const Parsed damaged = Parse(sent[2]);
  EXPECT_EQ(damaged.text, Text(std::string("S_FL\0abc", 8)));
  EXPECT_EQ(damaged.check, BlockCheck(damaged.text));
}

TEST(WireFaultsTest, DropZeroLeavesATelegramWithoutNulAsItIs) {
  FaultPlan plan;
  plan.dropZeroCode = "S_FL";
  plan.dropZeroTelegram = 1;
  WireFaults faults(plan);
  Bytes frame = EncodeBlock(Text("S_FLabc"));
  EXPECT_EQ(faults.DamageSentBlock(frame), nullptr);
  EXPECT_EQ(frame, EncodeBlock(Text("S_FLabc")));
}

}  // namespace
}  // namespace zz::sim
