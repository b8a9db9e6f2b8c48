/*
 * Checks the text that a traced connection and its block decoder produce, down to time stamps and
 * column spacing. The connection runs over an in-process wire, whose peer plays the device, or
 * over a stub that accepts everything. Time moves only when a test sets the fixture's clock, so
 * the stamps are exact. Pending bytes have to be pushed out by a flush, a note or a close before
 * the lines are read.
 */
#include "platform/hostport/tracing_connection.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/hostport/testing/pty_pair.h"
#include "platform/hostport/testing/in_process_wire.h"

namespace zz::hostport {
namespace {

using testing::ByteCollector;
using testing::kPatience;

// A trace whose clock the test sets and whose lines it reads.
struct TraceFixture {
  // Guards `lines`, which the trace's sink appends to from whichever thread delivers the bytes.
  std::mutex mutex;
  std::vector<std::string> lines;
  double now = 0;
  // Both lambdas capture `this`, so the fixture must stay where it is and outlive each use of the
  // trace.
  std::shared_ptr<WireTrace> trace = std::make_shared<WireTrace>(
      [this](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
      },
      [this] { return now; });
  // Returns a copy made under the lock, so the caller can walk it while the trace goes on writing.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

TEST(TracingConnectionTest, TracesBothDirectionsAndDecodesTelegrams) {
  TraceFixture f;
  Wire wire = MakeInProcessWire();
  TracingConnection traced(std::move(wire.pc), f.trace);
  ByteCollector received;
  traced.Start(received.Handler());

  traced.SetLine({9600, 8, 'N', 1});
  traced.SetLine({9600, 8, 'N', 1});  // the same again: one line
  traced.SetModemLines(true, true);
  // The exchange of a logout: PC 05; QMX 10 30; PC block "A_LO"; QMX 10 31.
  f.now = 1.0;
  auto enq = Bytes({0x05});
  ASSERT_TRUE(traced.Write(enq.data(), 1));
  f.now = 1.001;
  ASSERT_TRUE(wire.peer->Send(Bytes({0x10, 0x30})));
  // The connection traces received bytes before it hands them on, so once the collector has them
  // they are already stamped 1.001 and the clock may move.
  ASSERT_EQ(received.WaitFor(2, kPatience).size(), 2u);
  f.now = 1.002;
  // The last byte is the check: 41^5F^4C^4F gives 1D, and with the closing 03 that makes 1E. The
  // nine single writes share one time stamp and must come out as one line.
  for (uint8_t b : Bytes({0x10, 0x02, 'A', '_', 'L', 'O', 0x10, 0x03, 0x1E})) {
    ASSERT_TRUE(traced.Write(&b, 1));  // the port driver sends byte by byte
  }
  f.now = 1.003;
  ASSERT_TRUE(wire.peer->Send(Bytes({0x10, 0x31})));
  // The collector's count runs on from the first answer: two bytes from before and two new ones.
  ASSERT_EQ(received.WaitFor(4, kPatience).size(), 4u);
  traced.Close();

  std::vector<std::string> expected = {
      "    0.000000 PC   line 9600 8N1",
      "    0.000000 PC   DTR on, RTS on",
      "    1.000000 PC   05                                              |.|",
      "    1.001000 QMX  10 30                                           |.0|",
      "    1.002000 PC   10 02 41 5F 4C 4F 10 03 1E                      |..A_LO...|",
      "    1.002000 PC   telegram A_LO, check ok",
      "    1.003000 QMX  10 31                                           |.1|",
      "    1.003000 PC   closed",
  };
  EXPECT_EQ(f.Lines(), expected);
}

TEST(TracingConnectionTest, SplitsBurstsByGapAndLength) {
  TraceFixture f;
  // Twenty bytes fill one line of 16 and leave 4 for a second; the single byte sent after the gap
  // starts a third.
  auto twenty = std::vector<uint8_t>(20, 0x41);
  f.trace->Sent(twenty.data(), twenty.size());
  f.now = WireTrace::kBurstGapSeconds * 2;
  f.trace->Sent(twenty.data(), 1);
  // Nothing follows the last byte that would end its burst, so it has to be flushed out.
  f.trace->Flush();
  std::vector<std::string> lines = f.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("|AAAAAAAAAAAAAAAA|"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("|AAAA|"), std::string::npos) << lines[1];
  // The third line carries the time of its own byte, twice the burst gap: 0.004 s for a gap of
  // 0.002 s.
  EXPECT_EQ(lines[2].substr(0, 12), "    0.004000");
}

TEST(TracingConnectionTest, WriteFailureIsTracedOnceAndTheByteNotAsSent) {
  TraceFixture f;
  Wire wire = MakeInProcessWire();
  TracingConnection traced(std::move(wire.pc), f.trace);
  wire.peer->Disconnect();
  const uint8_t byte = 0x05;
  EXPECT_FALSE(traced.Write(&byte, 1));
  // A second failure with no success between them, by the other write path: both share one flag,
  // so no second note may appear.
  EXPECT_TRUE(traced.WriteAvailable(&byte, 1).failed);
  f.trace->Flush();
  int failures = 0;
  for (const std::string& line : f.Lines()) {
    failures += line.find("write failed") != line.npos;
    // Looks for 05 as it would stand in the hex column, with a space on each side.
    EXPECT_EQ(line.find(" 05 "), line.npos) << "a byte refused is not traced as sent: " << line;
  }
  EXPECT_EQ(failures, 1);
}

// What slows a line down (a USB adapter's latency timer) is said once, when it opens.
TEST(TracingConnectionTest, TheLinesNoteIsTracedOnceAtTheStart) {
  // A line that does nothing but carry a note, so the trace holds only what the wrapper itself
  // adds.
  class NotedLine final : public HostConnection {
   public:
    void Start(ReceiveHandler) override {}
    bool Write(const uint8_t*, size_t) override { return true; }
    void SetLine(const LineSettings&) override {}
    void SetModemLines(bool, bool) override {}
    void Close() override {}
    std::string Describe() const override { return "/dev/ttyUSB0"; }
    std::string LineNote() const override { return "low latency: timer at 16 ms"; }
  };
  TraceFixture f;
  TracingConnection traced(std::make_unique<NotedLine>(), f.trace);
  traced.SetLine({9600, 8, 'N', 1});
  traced.Close();
  std::vector<std::string> lines = f.Lines();
  // The note from the constructor, the line settings and "closed".
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "    0.000000 PC   low latency: timer at 16 ms");
  EXPECT_EQ(traced.LineNote(), "low latency: timer at 16 ms");
}

TEST(DescribeBlockTest, ShowsCodeDataErrorsAndDamage) {
  // Builds a decoded block from its text. A negative `check` stands for the right one; another
  // value is stored as received, to make a damaged block.
  auto block = [](std::vector<uint8_t> text, int check) {
    DecodedBlock b;
    b.text = text;
    b.length = text.size();
    b.expected = 0x03;
    // The check is the XOR of the text and the closing 03. For "T_" that is 54^5F^03 = 08, the
    // value the BAD CHECK case expects to read.
    for (uint8_t t : text) b.expected ^= t;
    b.check = check < 0 ? b.expected : static_cast<uint8_t>(check);
    return b;
  };
  struct Case {
    DecodedBlock block;
    const char* text;
  };
  // The first four bytes are the telegram's code and the rest its data: nine bytes beginning with
  // R_FL leave five. Fewer than four bytes make a short block, none an empty one.
  const Case cases[] = {
      {block(Bytes({'T', '_', 'O', 'K'}), -1), "telegram T_OK, check ok"},
      {block(Bytes({'R', '_', 'F', 'L', 0x00, 'A', '.', 'H', 0x00}), -1),
       "telegram R_FL, 5 bytes of data: 00 41 2E 48 00  |.A.H.|, check ok"},
      {block(Bytes({'T', '_', 'E', 'R', 0x01, 32}), -1), "telegram T_ER, error number 32, check ok"},
      {block(Bytes({'T', '_', 'B', 'D', 0x02, 'x', 0x00}), -1),
       "telegram T_BD, 3 bytes of data: 02 78 00  |.x.|, check ok"},
      {block({}, -1), "empty block, check ok"},
      {block(Bytes({'T', '_'}), 0x55), "short block 54 5F  |T_|, BAD CHECK 55 (text gives 08)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeBlock(c.block), c.text);

  DecodedBlock big = block(std::vector<uint8_t>(1024, 'S'), -1);
  std::string text = DescribeBlock(big);
  // 1024 bytes less the four of the code; the dump itself is cut off with dots.
  EXPECT_NE(text.find("1020 bytes of data"), std::string::npos);
  EXPECT_NE(text.find(" ..., check ok"), std::string::npos);
}

}  // namespace
}  // namespace zz::hostport
