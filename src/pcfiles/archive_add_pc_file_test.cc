/*
 * Tests adding PC files to an archive by comparing the archive's bytes and directory entries with
 * ones built by hand. Most tests open an archive for update, add files and look at the directory
 * in memory; those that check the file itself also write the directory and close the archive
 * first. Data starts at offset 33, right behind the header, and each further file starts where the
 * one before it ended.
 */
#include <gtest/gtest.h>

#include "pcfiles/backup_archive.h"
#include "pcfiles/testing/archive_fixture.h"
#include "codec/hc01_stream_codec.h"
#include "platform/dos/testing/memory_stream.h"

namespace zz {
namespace {

using AddPcFileTest = ArchiveTest;
using Persistence = dos::FaultInjectingFileSystem::Persistence;

// Expected bytes come from the same codec, so the packed case checks what the archive does with
// the packed data and not the packing itself.
std::string Packed(std::string_view text) {
  MemoryStream in(text), out;
  EXPECT_EQ(hc01::PackStream(in, out), hc01::PackResult::kDone);
  return out.Text();
}

TEST_F(AddPcFileTest, PlainAndPackedFilesAreReadAsText) {
  // Nine bytes on the disk become seven in the archive, since text mode turns each CR LF into LF.
  Put("D:\\A.TXT", "G0\r\nM30\r\n");
  Put("D:\\EMPTY.TXT", "");
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    FreshArchive();
    // Without the old file the update mode has to create the archive, so both rounds start from a
    // bare header.
    host_.Remove("D:\\B.BCK");
    ASSERT_EQ(
        archive().Open("D:\\B.BCK", packed ? ArchiveMode::kUpdatePacked : ArchiveMode::kUpdatePlain),
        OpenArchiveResult::kOk);
    ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
    ASSERT_EQ(archive().AddPcFile("D:\\A.TXT", "QMX:\\A.H", packed), AddPcFileResult::kOk);
    ASSERT_EQ(archive().AddPcFile("D:\\EMPTY.TXT", "QMX:\\E.H", packed), AddPcFileResult::kOk);
    ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
    archive().Close();
    const std::string data = packed ? Packed("G0\nM30\n") : "G0\nM30\n";
    // In the plain round this is 7: A.H lies at 33 and the empty file gets an entry of size 0 at
    // 40.
    const uint32_t size = static_cast<uint32_t>(data.size());
    EXPECT_EQ(Bytes("D:\\B.BCK"),
              ArchiveBytes(data, Record(33, size, 0, "QMX:\\A.H") +
                                     Record(33 + size, 0, 0, "QMX:\\E.H"), packed));
  }
}

TEST_F(AddPcFileTest, MissingPcFileAddsNothing) {
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
  EXPECT_EQ(archive().AddPcFile("D:\\NONE.TXT", "QMX:\\N", false), AddPcFileResult::kCannotOpen);
  EXPECT_TRUE(archive().Directory().empty());
}

// The add run stores a file, then marks the older copy of that name replaced.
TEST_F(AddPcFileTest, ReplacingMarksTheOlderCopyNotTheNewOne) {
  // The archive starts with one live copy of QMX:\A, three bytes at offset 33.
  Put("D:\\B.BCK", ArchiveBytes("old", Record(33, 3, 0, "QMX:\\A")));
  Put("D:\\A.TXT", "new");
  Put("D:\\C.TXT", "cee");
  FreshArchive();
  // Packed is asked for, but the file's own header is plain and decides the mode.
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePacked), OpenArchiveResult::kOk);
  EXPECT_EQ(archive().Mode(), ArchiveMode::kUpdatePlain);
  ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  ASSERT_EQ(archive().AddPcFile("D:\\C.TXT", "QMX:\\C", false), AddPcFileResult::kOk);
  EXPECT_EQ(archive().MarkEntryReplaced("QMX:\\C"), ReplaceMark::kNoneFound) << "a new name replaces nothing";
  ASSERT_EQ(archive().AddPcFile("D:\\A.TXT", "QMX:\\A", false), AddPcFileResult::kOk);
  EXPECT_EQ(archive().MarkEntryReplaced("QMX:\\A"), ReplaceMark::kMarked);
  // With the first copy already marked, the next mark has to fall on the second copy and leave the
  // third live.
  ASSERT_EQ(archive().AddPcFile("D:\\A.TXT", "QMX:\\A", false), AddPcFileResult::kOk);  // listed twice
  EXPECT_EQ(archive().MarkEntryReplaced("QMX:\\A"), ReplaceMark::kMarked);
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  archive().Close();
  // Replacing drops no data: all four pieces stay, at 33, 36, 39 and 42. A replaced entry differs
  // only in the first byte of its name, 0xFA instead of Q, so just the last QMX:\A is live.
  EXPECT_EQ(Bytes("D:\\B.BCK"),
            ArchiveBytes("oldceenewnew", Record(33, 3, 0, "\xFAMX:\\A") +
                                             Record(36, 3, 0, "QMX:\\C") +
                                             Record(39, 3, 0, "\xFAMX:\\A") +
                                             Record(42, 3, 0, "QMX:\\A")));
}

TEST_F(AddPcFileTest, FailedWriteStoresNoEntryAndIsOverwritten) {
  Put("D:\\A.TXT", std::string(30000, 'a'));
  Put("D:\\C.TXT", "cee");
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    host_.Remove("D:\\B.BCK");
    FreshArchive();
    // The archive is plain in both rounds; the flag given to AddPcFile alone chooses between
    // copying and packing.
    ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
    files_.FailWrite(1, dos::Error::kDiskFull);
    EXPECT_EQ(archive().AddPcFile("D:\\A.TXT", "QMX:\\A", packed), AddPcFileResult::kNotStored);
    EXPECT_TRUE(archive().Directory().empty());
    ASSERT_EQ(archive().AddPcFile("D:\\C.TXT", "QMX:\\C", false), AddPcFileResult::kOk);
    // Offset 33 shows that the position went back to the start of the failed file, so nothing of
    // it lies in front of the next one.
    EXPECT_EQ(archive().Directory()[0].dataOffset, 33u);
    files_.ClearFaults();
    archive().Close();
  }
}

TEST_F(AddPcFileTest, LongTargetNamesAreCutToTheFormatsLimit) {
  Put("D:\\A.TXT", "x");
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
  ASSERT_EQ(archive().AddPcFile("D:\\A.TXT", std::string(100, 'N'), false), AddPcFileResult::kOk);
  EXPECT_EQ(archive().Directory()[0].name, std::string(79, 'N'));
  // Each record takes 11 bytes besides the characters of its name, and the cut name is what
  // counts: 90 in all, not 111.
  EXPECT_EQ(archive().DirectorySize(), 79u + 11u);
}

// Sizes and offsets are u32: a file that would take the archive past 4 GiB is refused,
// and nothing of it stays.
TEST_F(AddPcFileTest, AnArchiveNeverPassesFourGiB) {
  // This lies 256 bytes below 4 GiB, so the 300 bytes of BIG.TXT cannot fit, while one byte and
  // the new directory can.
  const uint32_t directory = 0xFFFFFF00u;
  {
    // A sparse archive whose directory lies just below 4 GiB.
    std::unique_ptr<dos::Stream> file = dos::Files().Open("D:\\B.BCK", "wb");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Write(std::string(archive::kPlainMagic) + U32(directory)), 33u);
    // Seeking past the header leaves the space between unwritten, so the test need not write 4 GiB
    // of data.
    ASSERT_TRUE(file->Seek(directory, dos::SeekFrom::kStart));
    // An entry of size 0 makes the directory valid without any data in the gap.
    const std::string record = Record(33, 0, 0, "QMX:\\A");
    ASSERT_EQ(file->Write(record), record.size());
    ASSERT_TRUE(file->Close());
  }
  Put("D:\\BIG.TXT", std::string(300, 'x'));
  Put("D:\\TINY.TXT", "y");
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kUpdatePlain), OpenArchiveResult::kOk);
  ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  EXPECT_EQ(archive().AddPcFile("D:\\BIG.TXT", "QMX:\\BIG", false), AddPcFileResult::kTooLarge);
  EXPECT_EQ(archive().Directory().size(), 1u);
  // The refusal must leave the archive usable: a smaller file still goes in afterwards.
  EXPECT_EQ(archive().AddPcFile("D:\\TINY.TXT", "QMX:\\TINY", false), AddPcFileResult::kOk);
  ASSERT_EQ(archive().WriteDirectory(), DirectoryWrite::kWritten);
  archive().Close();
  // Fresh state, so that the entries checked below come from the file and not from memory.
  FreshArchive();
  ASSERT_EQ(archive().Open("D:\\B.BCK", ArchiveMode::kReadPlain), OpenArchiveResult::kOk);
  ASSERT_EQ(archive().ReadDirectory(), archive::DirectoryResult::kComplete);
  ASSERT_EQ(archive().Directory().size(), 2u);
  EXPECT_EQ(archive().Directory()[1].name, "QMX:\\TINY");
  // New data begins where the old directory stood; the directory is written again behind it. One
  // byte of data and records of 17 and 20 bytes take 38 of the 256 left.
  EXPECT_EQ(archive().Directory()[1].dataOffset, directory);
}

}  // namespace
}  // namespace zz
