// What an extraction writes on the PC: the bytes of each kind of file, the names it
// gives them, and what becomes of an old file of the name on a full disk or a failing one.
#include <string>
#include <utility>
#include <vector>

#include "operations/extract.h"
#include "operations/operation_texts.h"
#include "operations/testing/offline_run_fixture.h"
#include "platform/dos/host_directory.h"
#include "services/result_message.h"

namespace zz {
namespace {

using Persistence = dos::FaultInjectingFileSystem::Persistence;

// Every byte value, line ends of each kind among them.
std::string EveryByte() {
  std::string bytes = "\r\n\n\r\rA\r\n";
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// `size` bytes of text, a line feed every `lineLength` characters.
std::string Lines(size_t size, size_t lineLength) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += (i + 1) % lineLength == 0 ? '\n' : static_cast<char>('a' + i % 26);
  }
  return text;
}

class ExtractOutputTest : public OfflineRunTest {
 protected:
  // D:\B.BCK holding `files` as they are, plain or with the packed magic, and its list.
  void StoreAsTheControlSent(const std::vector<std::pair<std::string, std::string>>& files,
                             bool packed) {
    std::vector<StoredPart> parts;
    std::string list = "QMX BACKUP List File - Version 1.0\r\n[BACKUPLIST]\r\n";
    for (const auto& [path, data] : files) {
      parts.push_back({path, data});
      list += path + "\t\t" + std::to_string(data.size()) + "\r\n";
    }
    WriteArchive(parts, packed);
    Put("B.LST", list);
  }
  void AddOne(const std::string& path, const std::string& data, bool packed) {
    host_.Remove("D:\\B.BCK");
    host_.Remove("D:\\B.LST");
    if (packed) {
      Program().options.compress = true;
    } else {
      Program().options.compress = false;
    }
    Put("SOURCE.DAT", data);
    AddFiles("D:SOURCE.DAT " + path + "\r\n");
  }
  std::string TightFile(std::string_view name) {
    return dos::ReadHostFile(tmp_.File("tight/" + std::string(name))).value_or("<missing>");
  }
  void PutTight(std::string_view name, std::string_view bytes) {
    ASSERT_TRUE(dos::WriteHostFile(tmp_.File("tight/" + std::string(name)), bytes));
  }
  bool TightExists(std::string_view name) { return host_.Exists("F:\\" + std::string(name)); }
};

// The files the control keeps as they are come out byte for byte, whichever way they
// came into the archive; every other file is text and gets CR LF line ends.
TEST_F(ExtractOutputTest, BinaryTypesComeOutByteForByteAndTextWithCrLf) {
  const std::string bytes = EveryByte();
  struct Kind {
    const char* path;
    const char* output;
    bool binary;
  } kinds[] = {
      {"QMX:\\PROG\\P1.CYC", "P1.CYC", true},
      {"QMX:\\X.CYC.BAK", "X.CYC.BAK", true},
      {"SYS:\\KERNEL.DMP", "KERNEL.DMP", true},
      {"SYS:\\LB_ACT.LOG", "LB_ACT.LOG", true},
      {"SYS:\\LB_OLD.LOG", "LB_OLD.LOG", true},
      {"QMX:\\PROG\\P1.H", "P1.H", false},
      // Not the control's spelling; only a control names a file so (an add upper-cases).
      {"SYS:\\kernel.dmp", "kernel.dmp", false},
  };
  enum class Way { kAddedPlain, kAddedPacked, kFetchedIntoPlain, kFetchedIntoPacked };
  for (Way way : {Way::kAddedPlain, Way::kAddedPacked, Way::kFetchedIntoPlain,
                  Way::kFetchedIntoPacked}) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(kind.path) + " way " + std::to_string(static_cast<int>(way)));
      // The control sends text with bare LF line ends, and keeps binary files as they are.
      std::string stored = bytes;
      if (!kind.binary) std::erase(stored, '\r');
      const bool added = way == Way::kAddedPlain || way == Way::kAddedPacked;
      if (added && std::string_view(kind.path) == "SYS:\\kernel.dmp") continue;
      switch (way) {
        case Way::kAddedPlain: AddOne(kind.path, kind.binary ? bytes : Crlf(stored), false); break;
        case Way::kAddedPacked: AddOne(kind.path, kind.binary ? bytes : Crlf(stored), true); break;
        case Way::kFetchedIntoPlain: StoreAsTheControlSent({{kind.path, stored}}, false); break;
        case Way::kFetchedIntoPacked:
          // A packed backup fetches text packed; a binary file comes as it is.
          if (!kind.binary) continue;
          StoreAsTheControlSent({{kind.path, stored}}, true);
          break;
      }
      host_.Remove(kind.output);
      ASSERT_EQ(RunExtract(kind.path), std::nullopt) << LastFatalText();
      EXPECT_EQ(HostFile(kind.output), kind.binary ? bytes : Crlf(stored));
    }
  }
}

// A name from an archive or list is the PC's file name only where it stays in the
// current directory; control bytes in it are made harmless, as the screen shows them.
TEST_F(ExtractOutputTest, OutputNamesStayInTheDirectoryAndCarryNoControlBytes) {
  struct Case {
    std::string path;
    std::string written;  // empty: refused as unsafe
  } cases[] = {
      {"QMX:\\..", ""},
      {"QMX:\\.", ""},
      {"QMX:\\A/B", ""},
      {"QMX:\\X/../../E", ""},
      {"QMX:\\C:X", ""},
      {"QMX:\\", ""},
      {"QMX:\\A\x01\x1b[2J.H", "A__[2J.H"},
      {"QMX:\\\x07\x7f", "__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    StoreAsTheControlSent({{c.path, "data\n"}}, false);
    const std::vector<std::string> before = dos::ListHostDirectory(tmp_.path()).value_or(std::vector<std::string>{});
    if (c.written.empty()) {
      EXPECT_EQ(RunExtract(c.path), 2);
      const size_t cut = c.path.rfind('\\');
      EXPECT_EQ(LastFatalText(), operation_texts::UnsafeOutputName(c.path.substr(cut + 1)));
      EXPECT_EQ(dos::ListHostDirectory(tmp_.path()).value_or(std::vector<std::string>{}), before);
      EXPECT_FALSE(dos::HostEntryExists(tmp_.File("../../E")));
    } else {
      EXPECT_EQ(RunExtract(c.path), std::nullopt) << LastFatalText();
      EXPECT_EQ(HostFile(c.written), "data\r\n");
      host_.Remove(c.written);
    }
  }
}

// On a full disk the new file goes in place of the old one only where it fits in the
// old one's room and the free space; otherwise the run refuses before it touches the
// old file. F: holds 64 kB, of which the old file of the name takes 30 kB.
TEST_F(ExtractOutputTest, OnAFullDiskTheOldFileIsReplacedOnlyByOneThatFits) {
  struct Case {
    const char* what;
    const char* path;
    std::string data;  // as stored
    bool fits;
  } cases[] = {
      {"50 kB of text in place", "QMX:\\A.H", Lines(50000, 100), true},
      {"70 kB of text", "QMX:\\A.H", Lines(70000, 100), false},
      // 36 kB of line feeds are 72 kB on the PC.
      {"36 kB of line ends", "QMX:\\A.H", std::string(36000, '\n'), false},
      {"17 kB of line ends, 34 kB in place", "QMX:\\A.H", std::string(17000, '\n'), true},
      // A binary file has no CR to add, however many line feeds it holds.
      {"60 kB binary of line feeds", "QMX:\\A.CYC", std::string(60000, '\n'), true},
  };
  ASSERT_TRUE(files_.ChangeDrive(6));
  const std::string old = Lines(30000, 50);
  for (bool packed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(packed ? "packed, " : "plain, ") + c.what);
      const std::string name = std::string(c.path).substr(5);
      const bool binary = name.ends_with(".CYC");
      AddOne(c.path, binary ? c.data : Crlf(c.data), packed);
      PutTight(name, old);
      const std::optional<int> code = RunExtract(c.path);
      EXPECT_FALSE(TightExists(name + ".PART"));
      if (c.fits) {
        ASSERT_EQ(code, std::nullopt) << LastFatalText();
        const std::string want = binary ? c.data : Crlf(c.data);
        EXPECT_TRUE(TightFile(name) == want) << "not the new file";
      } else {
        EXPECT_EQ(code, 2);
        EXPECT_TRUE(Utf8FromCp437(LastFatalText()).starts_with("Kein Platz für " + name))
            << Utf8FromCp437(LastFatalText());
        EXPECT_TRUE(TightFile(name) == old) << "the old file was touched";
        EXPECT_EQ(ProtocolText(), std::string("\n; ") + c.path);
      }
      host_.Remove("F:\\" + name);
    }
  }
}

// A write in place that fails all the same has cost the old file: the run says so.
TEST_F(ExtractOutputTest, AFailedWriteInPlaceSaysTheOldFileIsGone) {
  ASSERT_TRUE(files_.ChangeDrive(6));
  AddOne("QMX:\\A.H", Crlf(Lines(50000, 100)), false);
  for (dos::Error error : {dos::Error::kDiskFull, dos::Error::kIo}) {
    SCOPED_TRACE(dos::ErrorText(error));
    PutTight("A.H", Lines(30000, 50));
    files_.FailWrite(2, error, Persistence::kPersistent);
    EXPECT_EQ(RunExtract("QMX:\\A.H"), 2);
    files_.ClearFaults();
    EXPECT_FALSE(TightExists("A.H"));
    EXPECT_EQ(LastFatalText(), operation_texts::OldFileLost("A.H"));
    const std::string cause = error == dos::Error::kDiskFull ? ResultMessage(53)
                                                             : operation_texts::WriteFailed();
    EXPECT_NE(ProtocolText().find(Utf8FromCp437(cause)), std::string::npos) << ProtocolText();
  }
}

// The data are synced with the file, and its name with its directory, before the run
// says it is done: a new file, and a side copy renamed over the old one. A failing
// sync is a write failure, which a full disk is not.
TEST_F(ExtractOutputTest, TheOutputAndItsNameAreSyncedAndASyncFailureIsNamedAsSuch) {
  AddOne("QMX:\\A.H", "data\r\n", true);
  for (const char* errorLog : {"", "ELSE.ERR"}) {  // option L puts the protocol elsewhere
    for (bool oldFile : {false, true}) {
      SCOPED_TRACE(std::string(errorLog) + (oldFile ? " over an old file" : " new"));
      Program().errorLogName = errorLog;
      host_.Remove("A.H");
      if (oldFile) Put("A.H", "old\r\n");
      const size_t syncs = files_.DirectorySyncs().size();
      ASSERT_EQ(RunExtract("QMX:\\A.H"), std::nullopt) << LastFatalText();
      ASSERT_GT(files_.DirectorySyncs().size(), syncs);
      EXPECT_EQ(files_.DirectorySyncs().back().path, "A.H");
      EXPECT_EQ(files_.DirectorySyncs().back().writesBefore, files_.WritesSeen());

      struct Fault {
        const char* what;
        std::function<void()> arm;
        ResultCode code;
      } faults[] = {
          {"directory", [&] { files_.FailDirectorySync("A.H"); }, 0},
          {"file, I/O", [&] { files_.FailClose(dos::Error::kIo, "A.H"); }, 0},
          {"file, full", [&] { files_.FailClose(dos::Error::kDiskFull, "A.H"); }, 53},
      };
      for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        host_.Remove("A.H");
        if (oldFile) Put("A.H", "old\r\n");
        fault.arm();
        EXPECT_EQ(RunExtract("QMX:\\A.H"), 2);
        files_.ClearFaults();
        EXPECT_EQ(fatalCode_, fault.code);
        if (fault.code == 0) {
          EXPECT_EQ(LastFatalText(), operation_texts::WriteFailed());
        }
        EXPECT_FALSE(host_.Exists("A.H.PART"));
      }
    }
  }
  Program().errorLogName.clear();
}

}  // namespace
}  // namespace zz
