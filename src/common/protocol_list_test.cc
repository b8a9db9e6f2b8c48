/*
 * Pins which piece the final size replaces: the one right after the first size header, and none
 * when that header or its follower is absent.
 */
#include "common/protocol_list.h"

#include <gtest/gtest.h>

namespace zz {
namespace {

TEST(ProtocolList, FinalTargetSizeReplacesTheEstimateAfterTheFirstHeader) {
  ProtocolList list;
  for (const char* piece : {"QMX BACKUP List File - Version 1.0", "\n[TARGETSIZE]",
                            "\n1 kByte (approx.)", "\n[TARGETSIZE]", "\nkeep"}) {
    list.Append(piece);
  }
  // The largest 32-bit value would print as -1 if it were formatted as signed.
  list.SetFinalTargetSize(4294967295u);
  EXPECT_EQ(list.Pieces()[2], "\n4294967295 Byte");
  EXPECT_EQ(list.Pieces()[4], "\nkeep");
}

TEST(ProtocolList, FinalTargetSizeWithoutHeaderOrFollowingPieceChangesNothing) {
  ProtocolList none;
  none.Append("header");
  none.Append("\n[SIZE]");
  none.SetFinalTargetSize(5);
  EXPECT_EQ(none.Pieces(), (std::vector<std::string>{"header", "\n[SIZE]"}));

  // Here the header is the last piece, so there is nothing after it to replace.
  ProtocolList last;
  last.Append("\n[TARGETSIZE]");
  last.SetFinalTargetSize(5);
  EXPECT_EQ(last.Pieces(), std::vector<std::string>{"\n[TARGETSIZE]"});
}

}  // namespace
}  // namespace zz
