#include "operations/extract.h"

#include <filesystem>

#include "operations/operation_texts.h"
#include "operations/testing/offline_run_fixture.h"
#include "pcfiles/archive_format.h"
#include "platform/dos/testing/child_process.h"

namespace zz {
namespace {

using Persistence = dos::FaultInjectingFileSystem::Persistence;

// Text of `size` bytes in lines of varying length, different at every position.
std::string LongText(size_t size) {
  std::string text;
  uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245 + 12345;
    text += static_cast<char>((state >> 16) % 7 == 0 ? '\n' : 'a' + (state >> 20) % 26);
  }
  // Overwrites the last character instead of appending one, so the length stays exactly `size`. An
  // empty text has no last character: `size` must be at least 1.
  text.back() = '\n';
  return text;
}

class ExtractTest : public OfflineRunTest {
 protected:
  static constexpr const char* kOldFile = "the old file of the name\r\n";
  static constexpr const char* kProtocolHead = "QMX BACKUP Extract Protocol - Version 1.0\r\n";

  // A run that returns gives no value; one that ends through FatalExit gives its exit code, 2 in
  // the tests below.
  std::optional<int> Extract(std::string_view name) { return RunExtract(name); }

  // The archive's bytes, to change them in place.
  std::string ArchiveBytes() { return HostFile("B.BCK"); }
  static uint32_t ReadU32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Starts with the highest byte: 34 12 00 00 gives 0x1234. Where char is signed, the cast keeps
    // a byte of 0x80 or more from setting all the bits above it.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  }
  static void WriteU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
};

TEST_F(ExtractTest, NeverWritesOverTheArchiveItsListOrTheProtocol) {
  Put("A.TXT", "data\n");
  Put("B.ERR", "QMX BACKUP Extract Protocol - Version 1.0\r\n");
  // The output name is what follows the last backslash, so the entry under SUB aims at B.LST as
  // well. The entry b.err is asked for as B.ERR, which matches without regard to case.
  AddFiles("D:A.TXT QMX:\\B.BCK\r\nD:A.TXT QMX:\\SUB\\B.LST\r\nD:A.TXT QMX:\\b.err\r\n"
           "D:A.TXT QMX:\\OTHER.LST\r\n");
  const std::string archive = HostFile("B.BCK");
  const std::string list = HostFile("B.LST");
  struct Case {
    const char* name;
    const char* errorLog;  // option L, empty: none
  } cases[] = {
      {"QMX:\\B.BCK", ""},
      {"QMX:\\SUB\\B.LST", ""},
      {"QMX:\\B.ERR", ""},
      {"QMX:\\OTHER.LST", "OTHER.LST"},  // the protocol named by option L
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program().errorLogName = c.errorLog;
    EXPECT_EQ(Extract(c.name), 2);
    EXPECT_NE(Utf8FromCp437(LastFatalText()).find("ist die Backupdatei, ihre Liste oder das Protokoll"),
              std::string::npos);
    EXPECT_EQ(HostFile("B.BCK"), archive);
    EXPECT_EQ(HostFile("B.LST"), list);
    EXPECT_EQ(HostFile("B.ERR"), "QMX BACKUP Extract Protocol - Version 1.0\r\n");
  }
  // Without option L, OTHER.LST is no longer the protocol and extracts normally, so the refusal
  // above came from the option and not from the name.
  Program().errorLogName.clear();
  EXPECT_EQ(Extract("QMX:\\OTHER.LST"), std::nullopt);
  EXPECT_EQ(HostFile("OTHER.LST"), "data\r\n");
}

TEST_F(ExtractTest, ListPathsAreCutToWhatTheArchiveKeeps) {
  Put("A.TXT", "data\n");
  const std::string kept = "QMX:\\" + std::string(74, 'L');  // 79 characters
  AddFiles("D:A.TXT " + kept + "\r\n");
  // A list written by hand or by another program may carry the path whole.
  Put("B.LST", "[BACKUPLIST]\r\n" + kept + "XYZ\t\t5\r\n");
  // The listed path has 82 characters. FindListedFile cuts it to 79 before comparing, otherwise
  // this request would find nothing. The list names no medium, so the archive at hand is searched
  // without asking for another.
  EXPECT_EQ(Extract(kept), std::nullopt) << LastFatalText();
  EXPECT_EQ(HostFile(std::string(74, 'L')), "data\r\n");
}

// A control may name files with blanks, or with names that differ only in case. The
// archive and list are made by an add and then renamed in place to such names.
TEST_F(ExtractTest, NamesWithBlanksOrDifferingOnlyInCaseGiveBackTheirOwnFile) {
  Put("SPACE.TXT", "space\n");
  Put("SUB.TXT", "sub\n");
  // XB.H becomes ab.h below and precedes AB.H in the list, so taking the first match without
  // regard to case would give back "lower".
  Put("LOWER.TXT", "lower\n");
  Put("UPPER.TXT", "upper\n");
  AddFiles("D:SPACE.TXT QMX:\\B_C.H\r\nD:SUB.TXT QMX:\\SUB_DIR\\D.H\r\n"
           "D:LOWER.TXT QMX:\\XB.H\r\nD:UPPER.TXT QMX:\\AB.H\r\n");
  auto rename = [](std::string bytes) {
    // Both changes replace bytes one for one, so lengths and offsets in the archive stay right.
    // This one goes over the whole file, packed data included, which therefore must not contain an
    // underscore byte.
    for (char& c : bytes) c = c == '_' ? ' ' : c;
    bytes.replace(bytes.find("QMX:\\XB.H"), 9, "QMX:\\ab.h");  // listed before AB.H
    return bytes;
  };
  Put("B.BCK", rename(HostFile("B.BCK")));
  Put("B.LST", rename(HostFile("B.LST")));
  struct Case {
    const char* path;
    const char* output;
    const char* text;
  } cases[] = {
      {"QMX:\\B C.H", "B C.H", "space\r\n"},
      {"QMX:\\SUB DIR\\D.H", "D.H", "sub\r\n"},
      {"QMX:\\AB.H", "AB.H", "upper\r\n"},  // the exact spelling, not the earlier ab.h
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    host_.Remove(c.output);
    EXPECT_EQ(Extract(c.path), std::nullopt) << LastFatalText();
    EXPECT_EQ(HostFile(c.output), c.text);
  }
}

TEST_F(ExtractTest, GivesBackEveryFileAsItWasAddedPackedAndPlain) {
  struct Stored {
    const char* pcName;
    const char* path;
    std::string text;
  } files[] = {
      {"EMPTY.H", "QMX:\\EMPTY.H", ""},
      {"SHORT.H", "QMX:\\SUB\\SHORT.H", "G01 X10\nM30\n"},
      {"CTRLZ.H", "QMX:\\CTRLZ.H", "before\x1a" "after\nlast\x1a\n"},  // Ctrl-Z is data
      {"LONG.H", "QMX:\\LONG.H", LongText(300 * 1024)},  // many copy and unpack pieces
  };
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    if (!packed) Program().options.compress = false;
    std::string addList;
    for (const Stored& f : files) {
      Put(f.pcName, f.text);
      addList += std::string("D:") + f.pcName + " " + f.path + "\r\n";
    }
    AddFiles(addList);
    for (const Stored& f : files) {
      SCOPED_TRACE(f.path);
      host_.Remove(f.pcName);
      ASSERT_EQ(Extract(f.path), std::nullopt) << LastFatalText();
      EXPECT_EQ(HostFile(f.pcName), Crlf(f.text));
      EXPECT_EQ(ProtocolText(), std::string("\n") + f.path) << "the protocol names the file";
    }
  }
}

TEST_F(ExtractTest, RunsThatFindNothingToExtractSayWhyAndWriteNothing) {
  Put("A.TXT", "alpha\n");
  AddFiles("D:A.TXT QMX:\\A.H\r\n");
  const std::string archive = ArchiveBytes();
  const std::string list = HostFile("B.LST");
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* name;
    ResultCode code;  // 0: the message is `text`
    std::string text;
  } cases[] = {
      {"no list", [&] { host_.Remove("B.LST"); }, "QMX:\\A.H", 0, operation_texts::ListNotFound()},
      {"no archive", [&] { host_.Remove("B.BCK"); }, "QMX:\\A.H", 0,
       operation_texts::ArchiveCannotBeOpened("D:\\B.BCK")},
      {"not an archive", [&] { Put("B.BCK", "QMX BACKUP List File - Version 1.0\r\n"); },
       "QMX:\\A.H", 0, operation_texts::ArchiveDamaged()},
      {"a name the list lacks", [] {}, "QMX:\\OTHER.H", 0, operation_texts::FilesNotFound()},
      {"listed but not in the archive",
       [&] { Put("B.LST", list + "\r\nQMX:\\GHOST.H\t\t5"); }, "QMX:\\GHOST.H", 45, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are put back first, since a case may remove or replace either one.
    Put("B.BCK", archive);
    Put("B.LST", list);
    c.damage();
    EXPECT_EQ(Extract(c.name), 2);
    ASSERT_TRUE(fatalCode_);
    EXPECT_EQ(*fatalCode_, c.code);
    // Code 45 comes with an empty text, so only the code is compared. ExtractListedFile gives it
    // when the list names no medium for a file the archive lacks; with a medium named, the run
    // would ask for that one.
    if (c.code == 0) {
      EXPECT_EQ(LastFatalText(), c.text);
    }
    for (const char* output : {"A.H", "OTHER.H", "GHOST.H"}) EXPECT_FALSE(host_.Exists(output));
  }
}

// A stored entry that is damaged: the run stops with the reason and leaves no output.
TEST_F(ExtractTest, ADamagedEntryStopsTheRunAndLeavesNoFragment) {
  Put("A.TXT", LongText(20000));
  AddFiles("D:A.TXT QMX:\\A.H\r\n");
  const std::string archive = ArchiveBytes();
  const uint32_t directory = ReadU32(archive, archive::kDirectoryOffsetPosition);
  const uint32_t data = ReadU32(archive, directory);
  ASSERT_EQ(data, archive::kHeaderSize);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    hc01::UnpackResult unpackFailure;
  } cases[] = {
      {"not an HC01 stream", [&](std::string& a) { a.replace(data, 4, "XXXX"); },
       hc01::UnpackResult::kNotPacked},
      {"a size past the archive's end",
       [&](std::string& a) { WriteU32(a, directory + 4, 0x7FFFFFFF); },
       hc01::UnpackResult::kReadFailed},
      // The first code must be a single byte; 0x1FF names a string not yet defined.
      {"a code that names no string", [&](std::string& a) { a.replace(data + 4, 2, "\xFF\xFF"); },
       hc01::UnpackResult::kDamaged},
  };
  for (const Case& c : cases) {
    for (bool oldFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (oldFile ? ", over an old file" : ""));
      std::string damaged = archive;
      c.damage(damaged);
      Put("B.BCK", damaged);
      host_.Remove("A.H");
      if (oldFile) Put("A.H", kOldFile);
      EXPECT_EQ(Extract("QMX:\\A.H"), 2);
      EXPECT_EQ(LastFatalText(), operation_texts::UnpackFailure(c.unpackFailure));
      EXPECT_EQ(HostFile("A.H"), oldFile ? kOldFile : "<missing>");
      EXPECT_FALSE(host_.Exists("A.H.PART"));
      EXPECT_EQ(ProtocolText(), "\n; QMX:\\A.H") << "the protocol names the file that failed";
    }
  }
}

// Every write of the output, failed in each way in turn: the run never ends as a
// success with a short file, and a failed one leaves no fragment behind, and an old
// file of the name as it was.
TEST_F(ExtractTest, AFailedWriteOrCloseLeavesNoPartialOutput) {
  const std::string text = LongText(200 * 1024);
  Put("A.TXT", text);
  struct Fault {
    const char* what;
    std::function<void(dos::FaultInjectingFileSystem&, int)> arm;
  } faults[] = {
      {"disk full from here on",
       [](auto& files, int n) {
         files.FailWrite(n, dos::Error::kDiskFull, Persistence::kPersistent);
       }},
      {"short write",
       [](auto& files, int n) { files.FailWrite(n, dos::Error::kDiskFull, Persistence::kOnce, 3); }},
  };
  for (bool packed : {true, false}) {
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    if (!packed) Program().options.compress = false;
    AddFiles("D:A.TXT QMX:\\A.H\r\n");
    for (const Fault& fault : faults) {
      for (int n = 1;; ++n) {
        const bool oldFile = n % 2 == 0;  // every other write over an old file of the name
        const std::string trace = std::string(packed ? "packed, " : "plain, ") + fault.what +
                                  " at write " + std::to_string(n) +
                                  (oldFile ? ", over an old file" : "");
        SCOPED_TRACE(trace);
        host_.Remove("A.H");
        if (oldFile) Put("A.H", kOldFile);
        const int before = files_.FaultsInjected();
        fault.arm(files_, n);
        const std::optional<int> code = Extract("QMX:\\A.H");
        files_.ClearFaults();
        EXPECT_FALSE(host_.Exists("A.H.PART"));
        if (files_.FaultsInjected() == before) {
          ASSERT_EQ(code, std::nullopt) << LastFatalText();
          EXPECT_EQ(HostFile("A.H"), Crlf(text));
          break;
        }
        EXPECT_EQ(code, 2);
        EXPECT_EQ(HostFile("A.H"), oldFile ? kOldFile : "<missing>");
        // Packed output fails inside the unpacker's writes, plain output in the copy.
        if (packed && fatalCode_ == 0) {
          EXPECT_EQ(LastFatalText(), operation_texts::UnpackFailure(hc01::UnpackResult::kWriteFailed));
        } else {
          EXPECT_EQ(fatalCode_, 53);
        }
        ASSERT_LT(n, 1000) << "the sweep does not end";
      }
    }
    for (bool oldFile : {false, true}) {
      host_.Remove("A.H");
      if (oldFile) Put("A.H", kOldFile);
      files_.FailClose(dos::Error::kDiskFull);
      EXPECT_EQ(Extract("QMX:\\A.H"), 2);
      files_.ClearFaults();
      EXPECT_EQ(fatalCode_, 53);
      EXPECT_EQ(HostFile("A.H"), oldFile ? kOldFile : "<missing>")
          << "an output whose close failed is removed";
      EXPECT_FALSE(host_.Exists("A.H.PART"));
    }
  }
}

// Escape, or a stop signal (Ctrl-C) that arrives as it, ends a long extraction between
// pieces: no fragment, and an old file of the name as it was.
TEST_F(ExtractTest, EscapeOrAStopSignalEndsTheExtractionAsAborted) {
  Put("A.TXT", LongText(300 * 1024));  // several pieces, packed and plain
  for (bool packed : {true, false}) {
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    if (!packed) Program().options.compress = false;
    AddFiles("D:A.TXT QMX:\\A.H\r\n");
    for (bool signal : {false, true}) {
      for (bool oldFile : {false, true}) {
        SCOPED_TRACE(std::string(packed ? "packed" : "plain") + (signal ? ", a stop signal" : ", Escape") +
                     (oldFile ? ", over an old file" : ""));
        host_.Remove("A.H");
        if (oldFile) Put("A.H", kOldFile);
        if (signal) {
          keys_.AddStopSignal();
        } else {
          keys_.Add(terminal::kEscapeKey);
        }
        EXPECT_EQ(Extract("QMX:\\A.H"), 2);
        EXPECT_EQ(fatalCode_, kResultAborted);
        EXPECT_EQ(keys_.Remaining(), 0u);
        EXPECT_EQ(HostFile("A.H"), oldFile ? kOldFile : "<missing>");
        EXPECT_FALSE(host_.Exists("A.H.PART"));
        EXPECT_EQ(ProtocolText(), "\n; QMX:\\A.H");
      }
    }
  }
}

// A kill at any write leaves the old file of the name whole; a run that goes through
// replaces it, also after a kill.
TEST_F(ExtractTest, AStopAtAnyWriteLeavesAnOldFileOfTheNameWhole) {
  const std::string text = LongText(100 * 1024);
  Put("A.TXT", text);
  for (bool packed : {true, false}) {
    host_.Remove("B.BCK");
    host_.Remove("B.LST");
    if (!packed) Program().options.compress = false;
    AddFiles("D:A.TXT QMX:\\A.H\r\n");
    for (int n = 1;; ++n) {
      const std::string trace =
          std::string(packed ? "packed" : "plain") + ", stopped at write " + std::to_string(n);
      Put("A.H", kOldFile);
      const int code = dos::RunInChildProcess([&] {
        files_.StopAtWrite(n);
        Extract("QMX:\\A.H");
      });
      const bool stopped = code == dos::FaultInjectingFileSystem::kStoppedExitCode;
      if (stopped) {
        EXPECT_EQ(HostFile("A.H"), kOldFile) << trace;
        // The next run replaces it all the same, and takes the leftover away.
        Put("A.H", kOldFile);
        EXPECT_EQ(Extract("QMX:\\A.H"), std::nullopt) << trace << ": " << LastFatalText();
      } else {
        EXPECT_EQ(code, 0) << trace;
      }
      EXPECT_EQ(HostFile("A.H"), Crlf(text)) << trace;
      EXPECT_FALSE(host_.Exists("A.H.PART")) << trace;
      if (!stopped) break;
      ASSERT_LT(n, 1000) << "the sweep does not end";
    }
  }
}

// A replacement takes the old file's access rights, and a file under the side name is
// taken for a killed run's leftover. Where a rename would cut a link or a second name
// off, where the disk may not hold both files, or where the side name cannot be had, the
// old file is written in place, as it always was.
TEST_F(ExtractTest, AnOldFileIsReplacedByARenameOnlyWhereThatChangesNothingElse) {
  namespace fs = std::filesystem;
  const std::string text = LongText(20 * 1024);
  Put("A.TXT", text);
  AddFiles("D:A.TXT QMX:\\A.H\r\n");
  enum class Old {
    kSole, kLeftover, kSymbolicLink, kSecondHardLink, kSideDirectory, kSideProtocol, kLargeOld,
    kTightDisk
  };
  struct Case {
    const char* what;
    Old old;
    bool beside;
  } cases[] = {
      {"a plain old file", Old::kSole, true},
      {"a symbolic link", Old::kSymbolicLink, false},
      {"a file with a second name", Old::kSecondHardLink, false},
      {"a leftover under the side name", Old::kLeftover, true},
      {"a directory under the side name", Old::kSideDirectory, false},
      {"the run's protocol under the side name", Old::kSideProtocol, false},
      {"an old file large for the room, the new one small", Old::kLargeOld, true},
      {"a disk that cannot hold both", Old::kTightDisk, false},
  };
  const std::string elsewhere = tmp_.File("ELSEWHERE.H");
  const fs::perms rights = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto setUp = [&] {
      files_.ClearFaults();
      for (const char* name : {"A.H", "A.H.PART", "ELSEWHERE.H"}) fs::remove_all(tmp_.File(name));
      Program().errorLogName = c.old == Old::kSideProtocol ? "A.H.PART" : "";
      ASSERT_TRUE(dos::WriteHostFile(elsewhere, kOldFile));
      if (c.old == Old::kSymbolicLink) {
        fs::create_symlink(elsewhere, tmp_.File("A.H"));
      } else if (c.old == Old::kSecondHardLink) {
        fs::create_hard_link(elsewhere, tmp_.File("A.H"));
      } else if (c.old == Old::kTightDisk || c.old == Old::kLargeOld) {
        Put("A.H", std::string(64 * 1024, 'o'));  // larger than the room left
      } else {
        Put("A.H", kOldFile);
      }
      if (c.old == Old::kLeftover) Put("A.H.PART", "left by a killed extraction");
      if (c.old == Old::kSideDirectory) fs::create_directory(tmp_.File("A.H.PART"));
      if (c.old == Old::kSideProtocol) Put("A.H.PART", kProtocolHead);
      fs::permissions(tmp_.File("A.H"), rights);
      // The new file takes about 23 kB: measured, it fits beside in 40 kB, not in 10 kB.
      if (c.old == Old::kLargeOld) files_.SetFreeBytes(files_.CurrentDrive(), 40 * 1024);
      if (c.old == Old::kTightDisk) files_.SetFreeBytes(files_.CurrentDrive(), 10 * 1024);
    };
    // Where the new file goes shows when the run fails: beside, the old one stays.
    setUp();
    files_.FailWrite(1, dos::Error::kDiskFull, Persistence::kPersistent);
    EXPECT_EQ(Extract("QMX:\\A.H"), 2);
    const bool large = c.old == Old::kTightDisk || c.old == Old::kLargeOld;
    EXPECT_EQ(HostFile("A.H"), !c.beside ? "<missing>" : large ? std::string(64 * 1024, 'o') : kOldFile);

    setUp();
    EXPECT_EQ(Extract("QMX:\\A.H"), std::nullopt) << LastFatalText();
    files_.ClearFaults();
    EXPECT_EQ(HostFile("A.H"), Crlf(text));
    EXPECT_EQ(fs::status(tmp_.File("A.H")).permissions() & fs::perms::all, rights);
    EXPECT_EQ(fs::is_symlink(tmp_.File("A.H")), c.old == Old::kSymbolicLink);
    const bool linked = c.old == Old::kSymbolicLink || c.old == Old::kSecondHardLink;
    EXPECT_EQ(dos::ReadHostFile(elsewhere), linked ? Crlf(text) : kOldFile);
    EXPECT_EQ(fs::is_directory(tmp_.File("A.H.PART")), c.old == Old::kSideDirectory);
    if (c.old == Old::kSideProtocol) {
      EXPECT_TRUE(HostFile("A.H.PART").starts_with(kProtocolHead)) << HostFile("A.H.PART");
    } else if (c.old != Old::kSideDirectory) {
      EXPECT_FALSE(fs::exists(tmp_.File("A.H.PART")));
    }
  }
  Program().errorLogName.clear();
}

}  // namespace
}  // namespace zz
