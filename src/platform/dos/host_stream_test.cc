/*
 * Checks HostStream through HostFileSystem on real files: a test writes through a stream and
 * inspects the host bytes, or writes host bytes and reads them through a stream. The fixture maps
 * drive D: to a temporary directory and opens names in its root. Text mode is also compared with
 * two byte-by-byte models over many buffer and piece sizes, since its hard cases are line ends cut
 * by a buffer or by a call.
 */
#include "platform/dos/host_stream.h"

#include <gtest/gtest.h>

#include "platform/dos/host_file_system.h"
#include "platform/dos/testing/temp_directory.h"

namespace zz::dos {
namespace {

class HostStreamTest : public ::testing::Test {
 protected:
  HostStreamTest() : files_(MakeDrives()) {}

  DriveTable MakeDrives() {
    DriveTable drives;
    drives.Map('D', tmp_.path());
    return drives;
  }

  std::unique_ptr<Stream> Open(std::string_view name, std::string_view mode) {
    Error error = Error::kIo;
    std::unique_ptr<Stream> stream = files_.Open("D:\\" + std::string(name), mode, &error);
    EXPECT_TRUE(stream) << name << " " << mode << ": " << ErrorText(error);
    return stream;
  }

  std::string ReadAll(Stream& stream) {
    std::string text;
    for (int c; (c = stream.ReadChar()) >= 0;) text.push_back(static_cast<char>(c));
    return text;
  }

  // Declared before files_, as MakeDrives uses its path while files_ is being built.
  ScopedTempDirectory tmp_;
  HostFileSystem files_;
};

TEST_F(HostStreamTest, TextModeWritesCrLfAndReadsItBack) {
  const std::string text = "QMX BACKUP\n[DATE]\n\nlast\n";
  {
    auto out = Open("T.LST", "wt");
    EXPECT_EQ(out->Write(text), text.size());
    EXPECT_TRUE(out->Close());
  }
  EXPECT_EQ(ReadHostFile(tmp_.File("T.LST")), "QMX BACKUP\r\n[DATE]\r\n\r\nlast\r\n");
  auto in = Open("t.lst", "r");
  EXPECT_EQ(ReadAll(*in), text);
  EXPECT_TRUE(in->AtEnd());
}

TEST_F(HostStreamTest, TextModeReadKeepsLoneCrAndCtrlZ) {
  // Only CR LF changes; a Ctrl-Z is data, also in text mode.
  ASSERT_TRUE(WriteHostFile(tmp_.File("IN.TXT"), "a\rb\r\r\nc\n\x1A" "after\x1A"));
  auto in = Open("IN.TXT", "rt");
  // The literal is split because the a and f of "after" would otherwise be taken as more hex
  // digits of the Ctrl-Z.
  EXPECT_EQ(ReadAll(*in), "a\rb\r\nc\n\x1A" "after\x1A");
  EXPECT_TRUE(in->AtEnd());
  // Host bytes: only 14 characters were read, as the CR LF became one.
  EXPECT_EQ(in->Tell(), 15);

  auto raw = Open("IN.TXT", "rb");
  EXPECT_EQ(ReadAll(*raw), std::string("a\rb\r\r\nc\n\x1A" "after\x1A"));
}

TEST_F(HostStreamTest, CrLfAcrossBufferBoundariesReadsAsOneLineFeed) {
  std::string host;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    host += std::string(static_cast<size_t>(i % 5), 'x') + "\r\n";
    expected += std::string(static_cast<size_t>(i % 5), 'x') + "\n";
  }
  host += "\r";  // a CR as the very last byte stays
  expected += "\r";
  ASSERT_TRUE(WriteHostFile(tmp_.File("B.TXT"), host));
  // A size of 1 is raised to 2. With 2, the fill at offset 2 gives x and CR; the LF at offset 4
  // comes only once the CR has moved to the front and a second fill has read on behind it.
  for (size_t bufferSize : {1, 2, 3, 7, 64}) {
    auto in = Open("B.TXT", "r");
    in->SetBufferSize(bufferSize);
    EXPECT_EQ(ReadAll(*in), expected) << "buffer " << bufferSize;
  }
}

// Text mode as byte-by-byte models: what a whole file reads and writes as.
std::string FoldedByModel(const std::string& host) {
  std::string text;
  for (size_t i = 0; i < host.size(); ++i) {
    // Only the CR right before an LF goes, so CR CR LF gives CR LF.
    if (host[i] == '\r' && i + 1 < host.size() && host[i + 1] == '\n') continue;
    text.push_back(host[i]);
  }
  return text;
}

std::string ExpandedByModel(const std::string& text) {
  std::string host;
  for (char c : text) {
    // A CR already there does not count: CR LF is written as CR CR LF.
    if (c == '\n') host.push_back('\r');
    host.push_back(c);
  }
  return host;
}

// Line ends at every offset: runs of 0..12 bytes, CR LF, lone CRs, CR CR LF, LF alone.
std::string LineEndMix() {
  std::string host;
  const char* ends[] = {"\r\n", "\r", "\n", "\r\r\n", "\n\r"};
  // The run length goes through all values from 0 to 12 in 13 steps, and the line ends repeat
  // every 5, so 65 rounds pair each length with each line end.
  for (int i = 0; i < 600; ++i) {
    host += std::string(static_cast<size_t>(i * 7 % 13), static_cast<char>('a' + i % 26));
    host += ends[i % 5];
  }
  return host + "\r";
}

TEST_F(HostStreamTest, TextReadsInAnyPiecesAsTheModelReads) {
  const std::string host = LineEndMix();
  ASSERT_TRUE(WriteHostFile(tmp_.File("M.TXT"), host));
  // Pieces at least as large as the buffer are read around it, smaller ones through it. The file
  // has 4676 bytes, so the largest buffer holds it whole and the largest piece asks for all of it
  // at once.
  for (size_t bufferSize : {2, 3, 7, 64, 16384}) {
    for (size_t piece : {1, 2, 5, 63, 64, 65, 1000, 100000}) {
      auto in = Open("M.TXT", "rt");
      in->SetBufferSize(bufferSize);
      std::string text;
      std::string chunk(piece, '\0');
      // A return of 0 ends the loop, so a Read that gave 0 just because a CR was held back would
      // cut the text short.
      for (size_t got; (got = in->Read(chunk.data(), piece)) > 0;) text.append(chunk, 0, got);
      EXPECT_TRUE(in->AtEnd());
      EXPECT_EQ(text, FoldedByModel(host)) << "buffer " << bufferSize << ", pieces " << piece;
    }
  }
}

TEST_F(HostStreamTest, TextWritesInAnyPiecesAsTheModelWrites) {
  const std::string text = LineEndMix();
  for (size_t bufferSize : {2, 3, 7, 64, 16384}) {
    for (size_t piece : {1, 2, 5, 64, 100000}) {
      {
        auto out = Open("W.TXT", "wt");
        out->SetBufferSize(bufferSize);
        for (size_t at = 0; at < text.size(); at += piece) {
          const std::string_view part = std::string_view(text).substr(at, piece);
          ASSERT_EQ(out->Write(part), part.size());
        }
        ASSERT_TRUE(out->Close());
      }
      EXPECT_EQ(ReadHostFile(tmp_.File("W.TXT")), ExpandedByModel(text))
          << "buffer " << bufferSize << ", pieces " << piece;
    }
  }
}

TEST_F(HostStreamTest, BinaryModeIsRawBothWays) {
  std::string bytes;
  // 7 is odd, so 256 steps give every byte value, CR, LF and Ctrl-Z among them.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7));
  {
    auto out = Open("A.BCK", "wb");
    out->SetBufferSize(512);
    EXPECT_EQ(out->Write(bytes.data(), 100), 100u);  // buffered
    // The first 412 bytes fill up the buffer of 512 and are flushed; the other 69488 go straight
    // to the descriptor.
    EXPECT_EQ(out->Write(bytes.data() + 100, bytes.size() - 100), bytes.size() - 100);
    EXPECT_EQ(out->Tell(), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(out->Close());
  }
  EXPECT_EQ(ReadHostFile(tmp_.File("A.BCK")), bytes);
  auto in = Open("A.BCK", "rb");
  // Ten bytes more than the file has, so that the last read meets the end and sets AtEnd.
  std::string back(bytes.size() + 10, '\0');
  EXPECT_EQ(in->Read(back.data(), 5), 5u);
  EXPECT_EQ(in->Read(back.data() + 5, back.size() - 5), bytes.size() - 5);
  back.resize(bytes.size());
  EXPECT_EQ(back, bytes);
  EXPECT_TRUE(in->AtEnd());
}

TEST_F(HostStreamTest, SeekAndTellAreHostOffsets) {
  {
    auto out = Open("S.TXT", "w");
    out->Write("ab\ncd\n");
    EXPECT_EQ(out->Tell(), 8);  // two CRs added
    EXPECT_TRUE(out->Seek(0, SeekFrom::kStart));
    out->Write("X");
    EXPECT_TRUE(out->Seek(0, SeekFrom::kEnd));
    EXPECT_EQ(out->Tell(), 8);
    EXPECT_TRUE(out->Close());
  }
  EXPECT_EQ(ReadHostFile(tmp_.File("S.TXT")), "Xb\r\ncd\r\n");
  auto in = Open("S.TXT", "r+");
  // Offset 4 is the c: X, b, CR and LF come before it.
  EXPECT_TRUE(in->Seek(4, SeekFrom::kStart));
  EXPECT_EQ(in->ReadChar(), 'c');
  EXPECT_EQ(in->Tell(), 5);
  EXPECT_TRUE(in->Seek(-2, SeekFrom::kCurrent));
  EXPECT_EQ(in->Tell(), 3);
  EXPECT_EQ(in->ReadChar(), '\n');  // the LF of the first CR LF, read alone
  // The position is 4, though the descriptor has read on to 8, so Z must replace the c.
  in->Write("Z");                   // writing after reading continues at the position
  EXPECT_TRUE(in->Close());
  EXPECT_EQ(ReadHostFile(tmp_.File("S.TXT")), "Xb\r\nZd\r\n");
  EXPECT_FALSE(Open("S.TXT", "r")->Seek(-1, SeekFrom::kStart));
}

TEST_F(HostStreamTest, AppendModeWritesAtTheEnd) {
  ASSERT_TRUE(WriteHostFile(tmp_.File("P.ERR"), "old\r\n"));
  auto out = Open("P.ERR", "at");
  EXPECT_EQ(out->Tell(), 5);
  EXPECT_TRUE(out->Seek(0, SeekFrom::kStart));
  // Lands at offset 5 in spite of the seek.
  out->Write("new\n");
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(ReadHostFile(tmp_.File("P.ERR")), "old\r\nnew\r\n");
}

TEST_F(HostStreamTest, ReadLineStopsAfterLineFeedOrAtTheLimit) {
  ASSERT_TRUE(WriteHostFile(tmp_.File("L.TXT"), "first\r\n" + std::string(10, 'y') + "\r\nz"));
  auto in = Open("L.TXT", "r");
  std::string line;
  ASSERT_TRUE(in->ReadLine(line, 254));
  EXPECT_EQ(line, "first\n");
  ASSERT_TRUE(in->ReadLine(line, 4));
  EXPECT_EQ(line, "yyyy");
  ASSERT_TRUE(in->ReadLine(line, 254));
  EXPECT_EQ(line, "yyyyyy\n");
  ASSERT_TRUE(in->ReadLine(line, 254));
  EXPECT_EQ(line, "z");
  EXPECT_FALSE(in->ReadLine(line, 254));
  EXPECT_TRUE(line.empty());
}

TEST_F(HostStreamTest, WrongDirectionAndClosedStreamsFail) {
  auto in = Open("N.TXT", "w");
  char c;
  EXPECT_EQ(in->Read(&c, 1), 0u);
  EXPECT_EQ(in->LastError(), Error::kAccessDenied);
  EXPECT_TRUE(in->Close());
  EXPECT_TRUE(in->Close());  // further closes report success
  EXPECT_EQ(in->Write("x"), 0u);

  auto reader = Open("N.TXT", "r");
  EXPECT_EQ(reader->Write("x"), 0u);
  EXPECT_EQ(reader->LastError(), Error::kAccessDenied);
}

TEST_F(HostStreamTest, OpenReportsWhyItFailed) {
  ASSERT_TRUE(MakeHostDirectory(tmp_.File("DIR")));
  struct Case {
    const char* path;
    const char* mode;
    Error error;
  };
  // Only D: is mapped, so A: has no medium. DIR exists but is a directory, and NODIR is a missing
  // parent, which mode w does not create either.
  const Case cases[] = {
      {"D:\\MISSING.TXT", "r", Error::kNotFound},
      {"D:\\NODIR\\NEW.TXT", "w", Error::kNotFound},
      {"D:\\DIR", "r", Error::kAccessDenied},
      {"D:\\X.TXT", "q", Error::kInvalid},
      {"A:\\X.TXT", "w", Error::kNoMedium},
  };
  for (const Case& c : cases) {
    // Starts with a value that none of the cases expects, so Open must have set it.
    Error error = Error::kNone;
    EXPECT_FALSE(files_.Open(c.path, c.mode, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path << ": " << ErrorText(error);
  }
}

}  // namespace
}  // namespace zz::dos
