/*
 * Checks the sending of archived files by playing the control's side of the link. A test writes an
 * archive, scripts the telegrams expected from the PC together with the control's answers, runs
 * the send and compares its result; ExpectScriptDone then closes the check of the wire. The script
 * has to stand before the send starts. Telegram length, feature flags and the transferred size are
 * program-wide state that tests set before sending. The media tests also exchange the archive file
 * while the send is running.
 */
#include "services/control_file_send.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "codec/testing/hc01_reference.h"
#include "common/program_state.h"
#include "link/telegram_state.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/testing/archive_fixture.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

const Bytes kOk = Telegram("T_OK");
const Bytes kEnd = Telegram("T_FD");

Bytes OpenRequest(std::string_view path, int kind) {
  Bytes request = TextTelegram("C_FL", path);
  // Text is kind 0 and has no kind byte, so its request ends with the path's NUL.
  if (kind != 0) request.push_back(static_cast<uint8_t>(kind));
  return request;
}

// Sends from the archive D:\B.BCK, open for reading.
class SendFixture : public ServicesTest {
 protected:
  // The telegram length outlives a test, so one that set 256 or 1024 would change the block sizes
  // of the next without this.
  ~SendFixture() override { SetMaxTelegramLength(kDefaultMaxTelegramLength); }

  // For tests that look only at the result and the wire; the reported changes are dropped.
  ResultCode SendText(std::string_view path) {
    TextSendChanges changes;
    return SendArchiveTextFile(archive(), path, changes);
  }

  void OpenForSending() {
    FreshArchive();
    ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  }
  // `lastContinues` marks the last of `files` as going on on the next medium, so the file under
  // test must stand last there.
  void OpenForSending(const Files& files, bool lastContinues = false) {
    WriteArchive(files, lastContinues);
    OpenForSending();
  }
  // The control accepts C_FL and every S_FL block.
  void ControlAccepts(const Bytes& open, const std::vector<Bytes>& blocks) {
    Exchange(open, kOk);
    for (const Bytes& block : blocks) {
      Exchange(Telegram("S_FL", std::string(block.begin(), block.end())), kOk);
    }
    // T_FD gets no answer, so it is accepted rather than exchanged.
    Accept(kEnd);
  }
};

using SendArchiveFileTest = SendFixture;
ZZ_ON_BOTH_LINES(SendArchiveFileTest);

// A 256-byte telegram leaves 252 for data after the four-byte code, so 600 bytes go as 252, 252
// and 96. The second file lies behind the first to show up in the last block if the send read past
// the entry.
TEST_P(SendArchiveFileTest, SendsBlocksOfTheTelegramSizeAndNeverMoreThanTheEntry) {
  const std::string data(600, 'b');
  OpenForSending({{"QMX:\\A.CYC", data}, {"QMX:\\NEXT.H", "next file's data"}});
  SetMaxTelegramLength(256);
  ControlAccepts(OpenRequest("QMX:\\A.CYC", 1),
                 {Bytes(252, 'b'), Bytes(252, 'b'), Bytes(96, 'b')});
  // Starting from 1000 shows that the file's 600 bytes are added to the run's total instead of
  // replacing it.
  Program().transferredSize = 1000;
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\A.CYC", TransferKind::kBinary), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(Program().transferredSize, 1600u);
}

// 1024 less the code gives 1020, and 1500 bytes go as 1020 and 480. The send checks a packed
// stream only when it continues on another medium, so plain letters will do as data here.
TEST_P(SendArchiveFileTest, LargeBlocksCarry1020BytesAndPackedSendsSayTheirKind) {
  OpenForSending({{"QMX:\\P.H", std::string(1500, 'p')}});
  SetMaxTelegramLength(1024);
  ControlAccepts(OpenRequest("QMX:\\P.H", 2), {Bytes(1020, 'p'), Bytes(480, 'p')});
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\P.H", TransferKind::kPacked), kResultOk);
  ExpectScriptDone();
}

// With nothing to read and no further medium the block loop ends at once, and T_FD follows the
// answer to C_FL directly.
TEST_P(SendArchiveFileTest, AnEmptyFileIsOpenedAndEnded) {
  OpenForSending({{"QMX:\\E.CYC", ""}, {"QMX:\\F.CYC", "following"}});
  ControlAccepts(OpenRequest("QMX:\\E.CYC", 1), {});
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\E.CYC", TransferKind::kBinary), kResultOk);
  ExpectScriptDone();
}

// The entry is looked up before C_FL goes out, so the control hears nothing of a missing file.
TEST_P(SendArchiveFileTest, AFileMissingFromTheArchiveSendsNothing) {
  OpenForSending({{"QMX:\\A.H", "x"}});
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\B.H", TransferKind::kBinary), kResultFileMissing);
  EXPECT_EQ(SendText("QMX:\\B.H"), kResultFileMissing);
  EXPECT_TRUE(SentByPc().empty());
}

// The control refuses the first 252 of 300 bytes with error 53. The send returns that number as it
// is and sends neither the other 48 bytes nor a T_BD.
TEST_P(SendArchiveFileTest, AControlErrorIsReturnedWithoutBreakingOff) {
  OpenForSending({{"QMX:\\A.CYC", std::string(300, 'a')}});
  Exchange(OpenRequest("QMX:\\A.CYC", 1), kOk)
      .Exchange(Telegram("S_FL", std::string(252, 'a')), Bytes{'T', '_', 'E', 'R', 0x01, 53});
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\A.CYC", TransferKind::kBinary), 53);
  ExpectScriptDone();
}

TEST_P(SendArchiveFileTest, EscapeBreaksOffWithTBd) {
  OpenForSending({{"QMX:\\A.CYC", std::string(300, 'a')}});
  Exchange(OpenRequest("QMX:\\A.CYC", 1), kOk)
      .Exchange(Telegram("S_FL", std::string(252, 'a')), kOk)
      .Accept(Bytes{'T', '_', 'B', 'D', 0x01, 111});
  // The key is waiting before the send starts, but it is looked at only after a block was
  // answered. That is why one S_FL still goes before the T_BD.
  PressEscape();
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\A.CYC", TransferKind::kBinary), kResultAborted);
  ExpectScriptDone();
}

TEST_P(SendArchiveFileTest, AnArchiveEndingBeforeTheRecordedSizeBreaksTheFileOff) {
  // The record stands before the data and claims 1000 bytes where 6 follow.
  const std::string name = "QMX:\\T.H";
  const uint32_t dataOffset = archive::kHeaderSize + archive::kRecordOverhead + name.size();
  // Low byte first: 1000 is 0x03E8 and becomes E8 03 00 00.
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                       static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"),
                                 std::string(archive::kPlainMagic) + u32(archive::kHeaderSize) +
                                     u32(dataOffset) + u32(1000) + std::string(2, '\0') +
                                     name + '\0' + "G0\nM30"));
  OpenForSending();
  // With flags other than 0 both lines share one telegram; with 0 each would go in its own.
  Program().controlFeatureFlags = 0x03;
  const Bytes breakOff{'T', '_', 'B', 'D', 0x01, kResultNoFileAccess};
  // The length 6 is given because the NUL inside the literal would otherwise end the string after
  // "G0". The unfinished "M30" still goes before the break-off.
  Exchange(OpenRequest(name, 0), kOk)
      .Exchange(Telegram("S_FL", std::string("G0\0M30", 6)), kOk)
      .Accept(breakOff);
  // The binary read asks for 252 bytes and gets 6, leaving 994 of the claimed 1000. The next read
  // gets nothing, which marks the file as cut short and turns the ending into T_BD 45.
  Exchange(OpenRequest(name, 1), kOk).Exchange(Telegram("S_FL", "G0\nM30"), kOk).Accept(breakOff);
  EXPECT_EQ(SendText(name), kResultNoFileAccess);
  EXPECT_EQ(SendArchiveFile(archive(), name, TransferKind::kBinary), kResultNoFileAccess);
  ExpectScriptDone();
}

// A file that goes on on the next medium: the operator changes it when asked.
class SendAcrossMediaTest : public SendFixture {
 protected:
  // The medium in the drive holds the file's first part; `second` goes in when asked.
  void Prepare(const Files& first, const Files& second) {
    // Both media use the same path, so the second is written first, kept as bytes in `shelf_`, and
    // then overwritten by the first.
    WriteArchive(second);
    shelf_ = HostBytes("D:\\B.BCK");
    OpenForSending(first, true);
    // The exchange happens at the key press, which falls between the closing of the old archive
    // and the opening of the new one.
    operator_.Press('w', [this] {
      ASSERT_TRUE(dos::WriteHostFile(host_.HostPath("D:\\B.BCK"), shelf_));
    });
  }

  std::string shelf_;
  OperatorKeys operator_;
  // Declared after `operator_`, so it is destroyed before the keys it was given.
  terminal::ScopedKeySource useOperator_{operator_};
};
ZZ_ON_BOTH_LINES(SendAcrossMediaTest);

TEST_P(SendAcrossMediaTest, BinaryDataGoOnWithoutANewOpen) {
  Prepare({{"QMX:\\A.H", "x"}, {"QMX:\\S.CYC", std::string(300, '1')}},
          {{"QMX:\\S.CYC", std::string(100, '2')}, {"QMX:\\Z.H", "z"}});
  // A block is not filled up from the next medium: the first part's 300 bytes go as 252 and 48,
  // and the second part starts a block of its own.
  ControlAccepts(OpenRequest("QMX:\\S.CYC", 1),
                 {Bytes(252, '1'), Bytes(48, '1'), Bytes(100, '2')});
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\S.CYC", TransferKind::kBinary), kResultOk);
  ExpectScriptDone();
  EXPECT_EQ(operator_.Pressed(), 1);
  EXPECT_EQ(archive().Medium(), 2);
  // The total covers both parts, 300 and 100.
  EXPECT_EQ(Program().transferredSize, 400u);
}

TEST_P(SendAcrossMediaTest, TextLinesGoOnWithoutANewOpen) {
  Program().controlFeatureFlags = 0x03;
  // The line "G1 X10" is split between the media. Its first half goes without a NUL, as only a
  // line feed becomes one, so the line stays open until "10" arrives with its end.
  Prepare({{"QMX:\\T.H", "G0\nG1 X"}}, {{"QMX:\\T.H", "10\nM30\n"}});
  ControlAccepts(OpenRequest("QMX:\\T.H", 0),
                 {ToBytes(std::string("G0\0G1 X", 7)), ToBytes(std::string("10\0M30\0", 7))});
  EXPECT_EQ(SendText("QMX:\\T.H"), kResultOk);
  ExpectScriptDone();
}

// A packed stream that continues on the next medium is checked on its way out: a
// damaged part is never sent, and the control is told to break off.
TEST_P(SendAcrossMediaTest, PackedDataAreCheckedBlockByBlockAcrossMedia) {
  // The stream is cut after 100 bytes. Both cases share the first part, which therefore goes out
  // even when the second is damaged.
  const std::vector<uint8_t> stream = hc01::testing::PackByReference(
      hc01::testing::TextBytes(3000)).stream;
  const std::string first(stream.begin(), stream.begin() + 100);
  const std::string rest(stream.begin() + 100, stream.end());
  std::string damagedRest = rest;
  damagedRest.replace(0, 4, 4, '\xFF');  // codes far above any defined yet
  struct Case {
    const char* name;
    std::string second;
    ResultCode result;
  } cases[] = {{"whole", rest, kResultOk}, {"damaged", damagedRest, kResultPackedStreamDamaged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare({{"QMX:\\P.H", first}}, {{"QMX:\\P.H", c.second}});
    Exchange(OpenRequest("QMX:\\P.H", 2), kOk).Exchange(Telegram("S_FL", first), kOk);
    if (c.result == kResultOk) {
      for (size_t at = 0; at < rest.size(); at += 252) {
        Exchange(Telegram("S_FL", rest.substr(at, 252)), kOk);
      }
      Accept(kEnd);
    } else {
      // The control gets 101 in the T_BD while the caller gets kResultPackedStreamDamaged, so the
      // two numbers differ on purpose here.
      Accept(Bytes{'T', '_', 'B', 'D', 0x01, 101});
    }
    EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\P.H", TransferKind::kPacked), c.result);
    ExpectScriptDone();
    archive().Close();
  }
}

// A binary send gives 45 here, where a text send would give 32. The script expects no telegram
// after the answered block.
TEST_P(SendAcrossMediaTest, ANextMediumWithoutTheFileEndsTheSend) {
  Prepare({{"QMX:\\S.CYC", "1"}}, {{"QMX:\\OTHER.CYC", "2"}});
  Exchange(OpenRequest("QMX:\\S.CYC", 1), kOk).Exchange(Telegram("S_FL", "1"), kOk);
  EXPECT_EQ(SendArchiveFile(archive(), "QMX:\\S.CYC", TransferKind::kBinary), kResultNoFileAccess);
  ExpectScriptDone();
}

TEST_P(SendAcrossMediaTest, AbortingTheMediumChangeIsAnAbort) {
  Prepare({{"QMX:\\T.H", "G0\n"}}, {});
  // Removes the 'w' set by Prepare, so that 'a' is the first key the question gets.
  operator_.Forget();
  operator_.Press('a');
  Exchange(OpenRequest("QMX:\\T.H", 0), kOk).Exchange(Telegram("S_FL", std::string("G0\0", 3)), kOk);
  EXPECT_EQ(SendText("QMX:\\T.H"), kResultAborted);
  ExpectScriptDone();
}

struct TextCase {
  const char* name;
  uint32_t featureFlags;
  std::string stored;                  // the archived text
  std::vector<std::string> telegrams;  // data of the S_FL telegrams
  TextSendChanges changes = {};        // what the control will not store as it is
};

// Every byte value, as the wire carries it in text form: line feeds become NULs.
std::string EveryByteValue() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}
// Changes line feeds only; a NUL already in the data stays, and the two look alike on the wire.
std::string AsTextOnTheWire(std::string bytes) {
  std::replace(bytes.begin(), bytes.end(), '\n', '\0');
  return bytes;
}

TEST_P(SendArchiveFileTest, TextFillsTelegramsWithNulEndedLines) {
  using namespace std::string_literals;
  // With its line feed this line has 1022 bytes, more than the 1020 a text telegram normally
  // takes.
  const std::string longLine(1021, 'L');
  // A line is added only while it is shorter than the room left. 1018 letters and a line feed make
  // 1019, leaving 1, so "yz" and its end wait for the next telegram. The reader stops at 1023
  // characters: after 1022 letters and a CR, the line feed is read as a line of its own, so no CR
  // LF is seen and the CR stays.
  const TextCase cases[] = {
      {"lines filled together", 0x03, "G0\nM30\n", {"G0\0M30\0"s}},
      {"one line per telegram without flags", 0, "G0\nM30\n", {"G0\0"s, "M30\0"s}},
      {"a CR LF ends the line as one NUL", 0x03, "G0\r\nM30\r\n", {"G0\0M30\0"s},
       {.carriageReturnDropped = true}},
      {"a bare CR is data", 0x03, "A\rB\rC\r", {"A\rB\rC\r"s}},
      {"a CR before the end of the line is data", 0x03, "G0\rM30\n\r", {"G0\rM30\0\r"s}},
      {"a NUL in a line goes and is told", 0x03, "G0\0M30\n"s, {"G0\0M30\0"s},
       {.nulAsLineEnd = true}},
      {"every byte value goes", 0x03, EveryByteValue(), {AsTextOnTheWire(EveryByteValue())},
       {.nulAsLineEnd = true}},
      {"a CR LF cut by the longest line goes as CR and line end", 0x03,
       std::string(1022, 'c') + "\r\n", {std::string(1022, 'c') + "\r"s, "\0"s}},
      {"last line without line feed", 0x03, "G0\nM30", {"G0\0M30"s}},
      {"empty file", 0x03, "", {}},
      {"an over-long line travels alone", 0x03, "A\n" + longLine + "\nB\n",
       {"A\0"s, longLine + "\0"s, "B\0"s}},
      {"a full telegram leaves the next line pending", 0x03,
       std::string(1018, 'x') + "\nyz\n", {std::string(1018, 'x') + "\0"s, "yz\0"s}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The lines of the second file would appear on the wire if the reading went past the entry's
    // size.
    OpenForSending({{"QMX:\\T.H", c.stored}, {"QMX:\\NEXT.H", "N1\nN2\n"}});
    Program().controlFeatureFlags = c.featureFlags;
    std::vector<Bytes> blocks;
    for (const std::string& t : c.telegrams) blocks.emplace_back(t.begin(), t.end());
    ControlAccepts(OpenRequest("QMX:\\T.H", 0), blocks);
    // Both start as true, so a case that expects false also shows that the send clears them first.
    TextSendChanges changes{.nulAsLineEnd = true, .carriageReturnDropped = true};
    EXPECT_EQ(SendArchiveTextFile(archive(), "QMX:\\T.H", changes), kResultOk);
    EXPECT_EQ(changes.nulAsLineEnd, c.changes.nulAsLineEnd);
    EXPECT_EQ(changes.carriageReturnDropped, c.changes.carriageReturnDropped);
    ExpectScriptDone();  // the wire's thread is done with this case before the next is scripted
  }
  ExpectScriptDone();
}

}  // namespace
}  // namespace zz::testing
