#include "platform/hostport/block_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace zz::hostport {
namespace {

std::vector<DecodedBlock> FeedAll(BlockDecoder& decoder, const std::vector<uint8_t>& bytes) {
  std::vector<DecodedBlock> blocks;
  for (uint8_t b : bytes) {
    if (auto block = decoder.Feed(b)) blocks.push_back(*block);
  }
  return blocks;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(BlockDecoderTest, DecodesTheExchangeOfALogout) {
  // PC side of "A_LO": ENQ, block, EOT; the handshakes yield nothing.
  BlockDecoder decoder;
  auto blocks = FeedAll(decoder, {0x05, 0x10, 0x02, 'A', '_', 'L', 'O', 0x10, 0x03, 0x1E, 0x04});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].text, Text("A_LO"));
  EXPECT_EQ(blocks[0].check, 0x1E);
  EXPECT_EQ(blocks[0].expected, 0x1E);

  // Control side: DLE '0', then "T_OK" with check 0Ch, DLE '1' before.
  BlockDecoder control;
  blocks = FeedAll(control, {0x10, 0x30, 0x10, 0x02, 'T', '_', 'O', 'K', 0x10, 0x03, 0x0C, 0x10,
                             0x31});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].text, Text("T_OK"));
  EXPECT_EQ(blocks[0].expected, 0x0C);
}

TEST(BlockDecoderTest, UndoublesDleAndTakesAnUndoubledCheckOf10h) {
  // Text 10h 13h: check = 10h ^ 13h ^ 03h = 00h. Then text 13h: check 13h^03h = 10h.
  BlockDecoder decoder;
  auto blocks = FeedAll(decoder, {0x10, 0x02, 0x10, 0x10, 0x13, 0x10, 0x03, 0x00,
                                  0x10, 0x02, 0x13, 0x10, 0x03, 0x10});
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].text, (std::vector<uint8_t>{0x10, 0x13}));
  EXPECT_EQ(blocks[0].check, blocks[0].expected);
  EXPECT_EQ(blocks[1].text, (std::vector<uint8_t>{0x13}));
  EXPECT_EQ(blocks[1].check, 0x10);
  EXPECT_EQ(blocks[1].expected, 0x10);
}

TEST(BlockDecoderTest, ReportsDamage) {
  BlockDecoder decoder;
  // Wrong check byte.
  auto blocks = FeedAll(decoder, {0x10, 0x02, 'T', '_', 'O', 'K', 0x10, 0x03, 0x0D});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_NE(blocks[0].check, blocks[0].expected);
  // A restart inside a block drops the partial text; empty text has check 03h.
  blocks = FeedAll(decoder, {0x10, 0x02, 'X', 0x10, 0x02, 0x10, 0x03, 0x03});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].text.empty());
  EXPECT_EQ(blocks[0].expected, 0x03);
  // An endless text keeps its first kMaxText bytes and counts the rest.
  std::vector<uint8_t> endless(2 + BlockDecoder::kMaxText + 10 + 3, 'a');
  const size_t end = endless.size() - 3;
  endless[0] = 0x10;
  endless[1] = 0x02;
  endless[end] = 0x10;
  endless[end + 1] = 0x03;
  endless[end + 2] = 0x00;
  blocks = FeedAll(decoder, endless);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].text.size(), BlockDecoder::kMaxText);
  EXPECT_EQ(blocks[0].length, BlockDecoder::kMaxText + 10);
}

}  // namespace
}  // namespace zz::hostport
