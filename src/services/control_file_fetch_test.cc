/*
 * Fetches control files over scripted telegrams into a real archive and compares the archive's
 * bytes after the header with what should stand there. The data run from the S_FL blocks through
 * ReceiveControlFile and the archive destination into the open archive; the fixture's Finish then
 * writes the directory, closes the archive and reads it back. A case sets up its script before the
 * fetch and calls Finish last, as the archive is closed afterwards. Failed fetches are judged by
 * what they leave behind, often by where the next file begins.
 */
#include "services/archive_fetch_destination.h"
#include "services/control_file_fetch.h"

#include <gtest/gtest.h>

#include "codec/testing/hc01_reference.h"
#include "pcfiles/archive_format.h"
#include "services/testing/services_fixture.h"

namespace zz::testing {
namespace {

// Each case starts with a newly created archive, so its first file begins at offset 33, right
// behind the header that Finish strips.
class ControlFileFetchTest : public ServicesTest {
 protected:
  // The base class is set up first, and ASSERT_EQ ends the set-up when the archive cannot be
  // opened, so that no case goes on to fetch into a closed one.
  void SetUp() override {
    ServicesTest::SetUp();
    ASSERT_EQ(stored().Open("D:\\B.BCK", ArchiveMode::kCreatePlain), OpenArchiveResult::kOk);
  }
  // Closes the archive and gives its bytes after the header, directory included.
  std::string Finish() {
    EXPECT_EQ(stored().WriteDirectory(), DirectoryWrite::kWritten);
    stored().Close();
    std::string bytes = HostBytes("D:\\B.BCK");
    // An archive shorter than its header is returned whole, which makes the comparison fail with
    // the bytes shown instead of substr throwing.
    return bytes.size() >= 33 ? bytes.substr(33) : bytes;
  }
  // Offset and size are least significant byte first here, unlike the numbers in the control's
  // telegrams: 33 becomes 21 00 00 00. Two zero bytes, the name and its NUL follow.
  static std::string Entry(uint32_t offset, uint32_t size, std::string_view name) {
    std::string s;
    for (uint32_t v : {offset, size}) {
      for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    }
    return s + std::string("\0\0", 2) + std::string(name) + '\0';
  }
  // The archive the fetched files go into, and the destination in front of it.
  BackupArchive& stored() { return TestArchive::archive(); }
  // Inside the class this member takes the name `archive`, which is why stored() has to qualify
  // its call. The destination only binds a reference, so it can be built before SetUp opens the
  // archive, and it serves several fetches in a row because Begin replaces the file under way.
  ArchiveFetchDestination archive{stored()};
};
ZZ_ON_BOTH_LINES(ControlFileFetchTest);

using hc01::testing::NoiseBytes;
using hc01::testing::PackByReference;

// The telegram that asks for the next block, not to be confused with the result kResultOk.
const Bytes kOk = Telegram("T_OK");
// As the first answer it means an empty file, after a block the end of the data.
const Bytes kEnd = Telegram("T_FD");

// A text request carries no kind byte, so 0 adds nothing; the other kinds append theirs, as Fetch
// does.
Bytes FetchRequest(std::string_view path, int kind) {
  Bytes request = TextTelegram("R_FL", path);
  if (kind != 0) request.push_back(static_cast<uint8_t>(kind));
  return request;
}

TEST_P(ControlFileFetchTest, BinaryBlocksGoIntoTheArchiveWithTheirEntry) {
  // A start value other than zero shows that the 4 + 3 bytes are added to the total and do not
  // replace it.
  Program().transferredSize = 100;
  Exchange(FetchRequest("QMX:\\A.BIN", 1), Telegram("S_FL", std::string("ab\0c", 4)))
      .Exchange(kOk, Telegram("S_FL", "\x10\x10z"))
      .Exchange(kOk, kEnd);
  ASSERT_EQ(ReceiveControlFile(archive, "QMX:\\A.BIN", TransferKind::kBinary), kResultOk);
  EXPECT_EQ(Program().transferredSize, 107u);
  // The NUL inside the first block stays a NUL, since only text has its line ends converted.
  EXPECT_EQ(Finish(), std::string("ab\0c\x10\x10z", 7) + Entry(33, 7, "QMX:\\A.BIN"));
  ExpectScriptDone();
}

TEST_P(ControlFileFetchTest, TextLinesEndInLineFeedsAndCountUpToTheLastLineEnd) {
  Exchange(FetchRequest("QMX:\\P.H", 0), Telegram("S_FL", std::string("G0\0M3", 5)))
      .Exchange(kOk, Telegram("S_FL", std::string("0\0", 2)))
      .Exchange(kOk, kEnd);
  ASSERT_EQ(ReceiveControlFile(archive, "QMX:\\P.H", TransferKind::kText), kResultOk);
  // Counted: "G0" and its end (3), then only the part in the second block (2).
  EXPECT_EQ(Program().transferredSize, 5u);
  // All 7 bytes are stored although the progress came to 5; the entry takes the stored size.
  EXPECT_EQ(Finish(), "G0\nM30\n" + Entry(33, 7, "QMX:\\P.H"));
  ExpectScriptDone();
}

// No block is ever fed to the stream check here, so it has to accept an empty stream; otherwise
// the fetch would give kResultFetchPackedDamaged and no entry.
TEST_P(ControlFileFetchTest, EmptyFileGetsAnEntryOfSizeZero) {
  Exchange(FetchRequest("QMX:\\E.H", 2), kEnd);
  ASSERT_EQ(ReceiveControlFile(archive, "QMX:\\E.H", TransferKind::kPacked), kResultOk);
  EXPECT_EQ(Finish(), Entry(33, 0, "QMX:\\E.H"));
  ExpectScriptDone();
}

// The destination has already begun the file when the error arrives, but an entry comes only from
// its Finish, so nothing follows the header.
TEST_P(ControlFileFetchTest, RefusedFetchStoresNothing) {
  Exchange(FetchRequest("QMX:\\NO.H", 0), Telegram("T_ER", "\x01\x20"));
  EXPECT_EQ(ReceiveControlFile(archive, "QMX:\\NO.H", TransferKind::kText), 32);
  EXPECT_EQ(Finish(), "");
  ExpectScriptDone();
}

TEST_P(ControlFileFetchTest, FailureMidFileRewindsSoTheNextFileOverwritesThePart) {
  Exchange(FetchRequest("QMX:\\A", 1), Telegram("S_FL", "partial"))
      .Exchange(kOk, Telegram("T_ER", "\x01\x21"))
      .Exchange(FetchRequest("QMX:\\B", 1), Telegram("S_FL", "bb"))
      .Exchange(kOk, kEnd);
  // This 33 is the control's error number 21h and has nothing to do with the offset 33 below.
  EXPECT_EQ(ReceiveControlFile(archive, "QMX:\\A", TransferKind::kBinary), 33);
  ASSERT_EQ(ReceiveControlFile(archive, "QMX:\\B", TransferKind::kBinary), kResultOk);
  const std::string rest = Finish();
  EXPECT_EQ(rest.substr(0, 2), "bb");
  // Only the start and the trailing entry are compared, so the case does not depend on what lies
  // between them. The offset 33 proves that the second file began where the failed one had.
  EXPECT_EQ(rest.substr(rest.size() - Entry(33, 2, "QMX:\\B").size()), Entry(33, 2, "QMX:\\B"));
  ExpectScriptDone();
}

// The block is already in the destination when Escape is noticed, and this path returns without a
// cut. The file stays out of the directory because its Finish is never reached.
TEST_P(ControlFileFetchTest, EscapeBreaksOffWithAborted) {
  Exchange(FetchRequest("QMX:\\A", 1), Telegram("S_FL", "data"))
      .Accept(Telegram("T_BD", std::string_view("\x01\x6F", 2)));
  PressEscape();
  EXPECT_EQ(ReceiveControlFile(archive, "QMX:\\A", TransferKind::kBinary), kResultAborted);
  EXPECT_TRUE(stored().Directory().empty());
  ExpectScriptDone();
}

// The first 600 bytes are acknowledged with T_OK, so the failure has to come with the second
// block, which is answered by T_BD 101 (65h). Take cuts the file off before that, and the
// directory follows directly behind the 5 bytes of the first file.
TEST_P(ControlFileFetchTest, FullDiskCutsTheFileOffSoTheFilesBeforeStayReadable) {
  Exchange(FetchRequest("QMX:\\A", 1), Telegram("S_FL", "first"))
      .Exchange(kOk, kEnd)
      .Exchange(FetchRequest("QMX:\\B", 1), Telegram("S_FL", std::string(600, 'b')))
      .Exchange(kOk, Telegram("S_FL", std::string(600, 'c')))
      .Accept(Telegram("T_BD", std::string_view("\x01\x65", 2)));
  ASSERT_EQ(ReceiveControlFile(archive, "QMX:\\A", TransferKind::kBinary), kResultOk);
  stored().SetBufferSize(16);  // every block reaches the disk at once
  // Armed only after the first file is stored, so that its writes cannot meet the fault. The fault
  // must also be over by the time Finish writes the directory.
  files_.FailWrite(2, dos::Error::kDiskFull, dos::FaultInjectingFileSystem::Persistence::kOnce,
                   100);
  EXPECT_EQ(ReceiveControlFile(archive, "QMX:\\B", TransferKind::kBinary), kResultOutOfMemory);
  EXPECT_EQ(Finish(), "first" + Entry(33, 5, "QMX:\\A"));
  ExpectScriptDone();
}

// The listing's size is what a fetch must come to; a byte 00h lost on the line leaves
// the block check as it was. A fetch that does not match keeps nothing in the archive,
// and the file fetched next stands where it would have.
TEST_P(ControlFileFetchTest, FetchThatDoesNotComeToTheListedSizeLeavesNothing) {
  // The size compared is that of the bytes as received, before line ends are converted: the text
  // case has 6 against 7 listed. No T_BD is expected, because the control has already ended the
  // transfer with T_FD when the sizes are compared.
  struct Case {
    const char* what;
    TransferKind kind;
    std::string data;
    uint32_t listed;
  };
  const Case cases[] = {
      {"binary one byte short", TransferKind::kBinary, std::string("a\0c", 3), 4},
      {"binary one byte long", TransferKind::kBinary, std::string("a\0cd", 5), 4},
      // Two lines merged: their NUL line end was lost; the control counts it as a byte.
      {"text line end lost", TransferKind::kText, std::string("G0M30\0", 6), 7},
      {"empty where the listing has bytes", TransferKind::kBinary, "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty file has no S_FL at all, so T_FD answers the request itself and 0 is compared with
    // the listed 3.
    if (c.data.empty()) {
      Exchange(FetchRequest("QMX:\\A", static_cast<int>(c.kind)), kEnd);
    } else {
      Exchange(FetchRequest("QMX:\\A", static_cast<int>(c.kind)), Telegram("S_FL", c.data))
          .Exchange(kOk, kEnd);
    }
    EXPECT_EQ(ReceiveControlFile(archive, "QMX:\\A", c.kind, c.listed), kResultFetchIncomplete);
    EXPECT_TRUE(stored().Directory().empty());
    ExpectScriptDone();
  }
  // All cases shared one archive, so a remnant of any of them would show here: the whole rest is
  // compared, and the file must begin at 33. Its listed size of 2 matches, so the check lets it
  // pass.
  Exchange(FetchRequest("QMX:\\B", 1), Telegram("S_FL", "bb")).Exchange(kOk, kEnd);
  ASSERT_EQ(ReceiveControlFile(archive, "QMX:\\B", TransferKind::kBinary, 2), kResultOk);
  EXPECT_EQ(Finish(), "bb" + Entry(33, 2, "QMX:\\B"));
}

TEST_P(ControlFileFetchTest, PackedStreamIsCheckedByWhatItUnpacksTo) {
  const std::vector<uint8_t> file = NoiseBytes(1500, 9);
  const std::vector<uint8_t> stream = PackByReference(file).stream;
  // Only the upper bound is limited to the size, so the stream must have at least 1000 bytes for
  // the second block to start inside it.
  auto asText = [](const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return std::string(bytes.begin() + static_cast<ptrdiff_t>(from),
                       bytes.begin() + static_cast<ptrdiff_t>(std::min(to, bytes.size())));
  };
  // Only sets up the script, with the stream split at byte 1000; the fetch itself follows each
  // call.
  auto send = [&](const std::vector<uint8_t>& packed) {
    Exchange(FetchRequest("QMX:\\P", 2), Telegram("S_FL", asText(packed, 0, 1000)))
        .Exchange(kOk, Telegram("S_FL", asText(packed, 1000, packed.size())))
        .Exchange(kOk, kEnd);
  };
  std::vector<uint8_t> notHc01 = stream;
  // No size is given to this fetch, so only the unpacking can refuse the changed byte.
  notHc01[3] = '2';
  send(notHc01);
  EXPECT_EQ(ReceiveControlFile(archive, "QMX:\\P", TransferKind::kPacked), kResultFetchPackedDamaged);
  std::vector<uint8_t> shortened = stream;
  shortened.erase(shortened.begin() + 700);
  send(shortened);
  // One lost byte may make the stream impossible to unpack or make it unpack to another size, so
  // the case asks only for a failure, not for a certain code.
  EXPECT_NE(ReceiveControlFile(archive, "QMX:\\P", TransferKind::kPacked, 1500), kResultOk);
  EXPECT_TRUE(stored().Directory().empty());
  send(stream);
  // 1500 is the unpacked size, while the entry below holds the length of the packed stream. Its
  // offset 33 shows that both failed fetches were cut off.
  ASSERT_EQ(ReceiveControlFile(archive, "QMX:\\P", TransferKind::kPacked, 1500), kResultOk);
  // Stored as the control sent it.
  EXPECT_EQ(Finish(), asText(stream, 0, stream.size()) +
                          Entry(33, static_cast<uint32_t>(stream.size()), "QMX:\\P"));
  ExpectScriptDone();
}

}  // namespace
}  // namespace zz::testing
