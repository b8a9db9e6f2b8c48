#include "sim/paced_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace zz::sim {
namespace {

// A line on a clock of its own: what the PC sends becomes readable at given times (and
// says so), every plain sleep ends `lateness` after it was asked to (as a loaded host's
// do) and every exact one on time, and each write is recorded with the time it was made.
class ClockedLine final : public ControlLine {
 public:
  struct Sent {
    Micros at;
    size_t size;
  };

  ClockedLine(uint32_t rate, Micros lateness) : rate_(rate), lateness_(lateness) {}

  void PcWritesAt(Micros at, uint8_t byte) { fromPc_.push_back({at, byte}); }

  Read ReadByte(Micros timeout) override {
    if (fromPc_.empty() || fromPc_.front().first > now_ + timeout) {
      now_ += timeout;
      return {Status::kTimeout};
    }
    const auto [ready, byte] = fromPc_.front();
    fromPc_.pop_front();
    now_ = std::max(now_, ready);
    return {Status::kByte, byte, ready};
  }
  bool Write(std::span<const uint8_t> bytes) override {
    sent_.push_back({now_, bytes.size()});
    return true;
  }
  uint32_t PcRate() override { return rate_; }
  Micros Now() override { return now_; }
  bool SleepUntil(Micros time) override {
    if (time > now_) now_ = time + lateness_;
    return true;
  }
  bool SleepUntilExactly(Micros time) override {
    now_ = std::max(now_, time);
    return true;
  }
  bool ByteWaiting() override { return !fromPc_.empty() && fromPc_.front().first <= now_; }

  const std::vector<Sent>& sent() const { return sent_; }

 private:
  uint32_t rate_;
  Micros lateness_;
  Micros now_ = 0;
  std::deque<std::pair<Micros, uint8_t>> fromPc_;
  std::vector<Sent> sent_;
};

// When `bytes` have crossed a line at `rate` (10 bits each), exactly.
double Crossed(size_t bytes, uint32_t rate) { return static_cast<double>(bytes) * 1e7 / rate; }

// `at` is the moment `bytes` have crossed the line, to the microsecond: never earlier,
// and not later either, however many bytes went (a byte time rounded to the microsecond
// would add up to 0.2 % at 115200). Each of `stretches` (bytes one way, then the other)
// is rounded up on its own.
void ExpectCrossed(Micros at, Micros from, size_t bytes, uint32_t rate, int stretches = 1) {
  EXPECT_GE(static_cast<double>(at - from), Crossed(bytes, rate)) << bytes << " bytes";
  EXPECT_LT(static_cast<double>(at - from), Crossed(bytes, rate) + stretches) << bytes << " bytes";
}

TEST(PacedLineTest, SendsInGroupsEachWhenItsLastByteHasCrossedTheLine) {
  struct Case {
    uint32_t rate;
    size_t size;
    std::vector<size_t> groups;
  } cases[] = {
      {115200, 1, {1}},
      {115200, 2, {1, 1}},
      {115200, 9, {4, 4, 1}},
      {115200, 64, {43, 16, 4, 1}},
      {115200, 150, {1, 64, 64, 16, 4, 1}},
    // A block of 1024 bytes: the odd bytes, 15 full groups and the tail.
    {115200, 1039, {58, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 16, 4, 1}},
      {9600, 16, {4, 7, 4, 1}},  // 8 ms of line time hold 7 bytes at 9600
      {300, 3, {1, 1, 1}},       // a byte takes longer than a group may wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " baud, " << c.size << " bytes");
    // Late plain sleeps must not make the last byte late.
    ClockedLine inner(c.rate, 30);
    PacedLine line(inner, 9600);
    ASSERT_TRUE(line.Write(std::vector<uint8_t>(c.size, 0x55)));
    std::vector<size_t> groups;
    size_t before = 0;
    for (const ClockedLine::Sent& sent : inner.sent()) {
      groups.push_back(sent.size);
      before += sent.size;
      // A group goes once its last byte is in at the far end, never earlier.
      EXPECT_GE(static_cast<double>(sent.at), Crossed(before, c.rate));
    }
    EXPECT_EQ(groups, c.groups);
    ExpectCrossed(inner.sent().back().at, 0, c.size, c.rate);
    EXPECT_EQ(inner.Now(), inner.sent().back().at);
  }
}

TEST(PacedLineTest, ByteByByteEachByteGoesAloneOnceItHasCrossedTheLine) {
  ClockedLine inner(115200, 30);
  PacedLine line(inner, 9600, true);
  ASSERT_TRUE(line.Write(std::vector<uint8_t>(40, 0x55)));
  ASSERT_EQ(inner.sent().size(), 40u);
  for (size_t i = 0; i < inner.sent().size(); ++i) {
    EXPECT_EQ(inner.sent()[i].size, 1u);
    EXPECT_GE(static_cast<double>(inner.sent()[i].at), Crossed(i + 1, 115200));
  }
  ExpectCrossed(inner.sent().back().at, 0, 40, 115200);
}

TEST(PacedLineTest, BytesWaitingOnABusyLineTakeOneByteTimeEachDespiteLateSleeps) {
  ClockedLine inner(115200, 40);
  PacedLine line(inner, 9600);
  for (int i = 0; i < 50; ++i) inner.PcWritesAt(1, static_cast<uint8_t>(i));
  for (int i = 0; i < 50; ++i) ASSERT_EQ(line.ReadByte(1'000'000).byte, i);
  // The lateness does not add up, and the last byte, which nothing follows, is kept on
  // time: the answer to it may go at once.
  ExpectCrossed(inner.Now(), 1, 50, 115200);
  // A block's worth too: the time is the line's, not a rounded byte time's per byte.
  for (int i = 0; i < 1039; ++i) inner.PcWritesAt(inner.Now(), static_cast<uint8_t>(i));
  const Micros start = inner.Now();
  for (int i = 0; i < 1039; ++i) ASSERT_EQ(line.ReadByte(1'000'000).byte, static_cast<uint8_t>(i));
  ExpectCrossed(inner.Now(), start, 1039, 115200);
}

TEST(PacedLineTest, AByteAfterAQuietSpellOrAfterOwnBytesTakesItsByteTimeFromThen) {
  ClockedLine inner(9600, 0);
  PacedLine line(inner, 9600);
  inner.PcWritesAt(50'000, 0x05);
  ASSERT_EQ(line.ReadByte(1'000'000).status, ControlLine::Status::kByte);
  ExpectCrossed(inner.Now(), 50'000, 1, 9600);

  // The answer to our two bytes was written while they were still on the line: it
  // cannot come in before they have gone.
  const Micros start = inner.Now();
  inner.PcWritesAt(start + 10, 0x04);
  ASSERT_TRUE(line.Write(std::vector<uint8_t>{0x10, 0x30}));
  ASSERT_EQ(line.ReadByte(1'000'000).byte, 0x04);
  ExpectCrossed(inner.Now(), start, 3, 9600, 2);
}

TEST(PacedLineTest, SideWorkIsDoneWhileTheControlsBytesCrossAndBeforeAWaitOnly) {
  ClockedLine inner(115200, 0);
  std::vector<Micros> worked;
  PacedLine line(inner, 9600, false, [&] { worked.push_back(inner.Now()); });
  // The PC's byte: its answer hangs on it, so nothing is done between it and the answer.
  inner.PcWritesAt(100, 0x05);
  ASSERT_EQ(line.ReadByte(1'000'000).byte, 0x05);
  const Micros in = inner.Now();
  EXPECT_EQ(worked, std::vector<Micros>{0});  // before the wait
  ASSERT_TRUE(line.Write(std::vector<uint8_t>{0x10, 0x30}));
  // At the start of the answer, while its first byte crosses; the bytes keep their time.
  EXPECT_EQ(worked, (std::vector<Micros>{0, in}));
  ASSERT_EQ(inner.sent().size(), 2u);
  ExpectCrossed(inner.sent().back().at, in, 2, 115200);
}

}  // namespace
}  // namespace zz::sim
