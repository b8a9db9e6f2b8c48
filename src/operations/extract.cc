#include "operations/extract.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/byte_sink.h"
#include "codec/hc01_format.h"
#include "codec/hc01_unpacker.h"
#include "codec/stream_byte_sink.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/disk_space.h"
#include "link/keyboard_poll.h"
#include "operations/archive_entry_reader.h"
#include "operations/name_patterns.h"
#include "operations/operation_texts.h"
#include "pcfiles/archive.h"
#include "pcfiles/archive_entries.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/protocol_file.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

constexpr ResultCode kResultCannotOpenFile = 33;  // the output cannot be created
constexpr ResultCode kResultNoFileAccess = 45;    // the archive holds no such file
constexpr ResultCode kResultNoSpace = 53;         // the output's drive is full
// Large pieces: reads and writes of this size go past the streams' buffers.
constexpr size_t kCopyPiece = 64 * 1024;
constexpr size_t kOutputBuffer = 1024 * 1024;

unsigned MediumOfLine(std::string_view line) {
  size_t hash = line.find('#');
  unsigned medium = 0;
  for (size_t i = hash == std::string_view::npos ? line.size() : hash + 1;
       i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    medium = medium * 10 + static_cast<unsigned>(line[i] - '0');
  }
  return medium;
}

// Files that the control keeps unpacked, so they are stored and extracted as they are.
bool IsAlwaysUnpackedName(std::string_view name) {
  return name == "LB_ACT.LOG" || name == "LB_OLD.LOG" || name == "KERNEL.DMP" ||
         name.find(".CYC") != std::string_view::npos;
}

// The output name is the bare name after the path's last backslash. It comes from a
// list file, so it must not reach outside the current directory.
bool IsSafeOutputName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/:") == std::string_view::npos;
}

// Whether `outputName` is the open archive, its list or the run's protocol: compared as
// files, so that another spelling, another directory's name for it or a link is
// caught as well as the plain name.
bool IsFileOfTheRun(const std::string& outputName) {
  const ProgramState& program = Program();
  dos::FileSystem& files = dos::Files();
  const std::string output = files.HostPath(outputName);
  for (const std::string& name :
       {program.backupFileName, program.listFileName,
        ProtocolFileName(program.backupFileName, program.runMode)}) {
    if (files.SameFile(outputName, name) || files.HostPath(name) == output) return true;
  }
  return false;
}

struct ListedFile {
  std::string path;
  unsigned medium = 0;      // where the file starts; 0 when the list names none
  unsigned endMedium = 0;   // where it ends: the medium section right behind its entry
  unsigned lastMedium = 0;  // the list's last medium: the one it was written on
};

// Takes the first listed file that matches (or, later, one spelt exactly as asked), and
// reads the list to its end for the medium it was written on.
std::optional<ListedFile> FindListedFile(std::string_view argument) {
  bool inList = false;
  bool mediumFollows = false;
  bool afterMatch = false;  // the line just taken was the match
  bool endFollows = false;  // the medium section behind the match gives where it ends
  unsigned medium = 0;
  std::optional<ListedFile> found;
  bool exact = false;  // `found` is spelt exactly as asked
  std::string line;
  while (!TheReadList().lines.empty()) {
    TakeListLine(line);
    const bool lineAfterMatch = std::exchange(afterMatch, false);
    if (mediumFollows) {
      medium = MediumOfLine(line);
      mediumFollows = false;
      if (std::exchange(endFollows, false)) found->endMedium = medium;
    } else if (line.starts_with(list_file::kBackupList)) {
      inList = true;
    } else if (line.starts_with(list_file::kMedium)) {
      mediumFollows = true;
      endFollows = lineAfterMatch;
    } else if (inList && !exact) {
      // An entry keeps at most 79 characters of its path, as the archive does.
      std::string path(ListEntryPath(line));
      if (path.size() > kMaxNameLength) path.resize(kMaxNameLength);
      // Names may differ only in case on the control: the one spelt as asked wins over
      // an earlier one that matches only without regard to case.
      if (MatchExtractName(path, argument) && (!found || path == argument)) {
        exact = path == argument;
        found = ListedFile{path, medium, medium, 0};
        afterMatch = true;
      }
    }
  }
  if (found) found->lastMedium = medium;
  return found;
}

// Where an extraction writes. An existing file of the output name is replaced only once
// the new one is whole: that one is written under a side name and renamed over it, so
// that a failed or killed extraction (a full disk, a damaged entry) leaves the old file
// as it was. A file under the side name is what a killed extraction left, and goes.
// Written in place, as before: a link or a second name, which the rename would cut off;
// a disk that may not hold both, where the old file's room goes to the new one; and a
// side name that cannot be had (a directory, the run's own protocol).
struct OutputFile {
  std::string name;         // in the current directory
  std::string writtenName;  // `name`, or the side name
  std::unique_ptr<dos::Stream> stream;

  bool Beside() const { return writtenName != name; }
};

// The old file is the best guess at the new one's size: the entry's size says little
// once unpacked or in text mode, and nothing when the entry is damaged. The old file's
// room decides what fits only where it is a large part of what is free; a small one is
// written beside even on a full disk, where the new one then fails with the old one kept.
// It is opened for writing, so that a file the run may not write is not renamed over
// but refuses the extraction, as it did.
bool FitsBesideTheOldFile(const std::string& name) {
  std::unique_ptr<dos::Stream> old = dos::Files().Open(name, "r+b");
  if (!old || !old->Seek(0, dos::SeekFrom::kEnd)) return false;
  const int64_t length = old->Tell();
  return length >= 0 && FreeBytesOnDrive(name) >= length + length / 2;
}

std::optional<OutputFile> CreateOutput(const std::string& name) {
  dos::FileSystem& files = dos::Files();
  OutputFile output{name, name, nullptr};
  const std::string side = name + ".PART";
  if (files.Exists(name) && files.IsSoleName(name) && FitsBesideTheOldFile(name) &&
      (!files.Exists(side) || (!IsFileOfTheRun(side) && files.Remove(side)))) {
    output.stream = files.Open(side, "wt");
    if (output.stream) {
      output.writtenName = side;
      // The old file's successor: whoever could read that one reads this one.
      files.CopyAccessRights(name, side);
    }
  }
  if (!output.stream) output.stream = files.Open(name, "wt");
  if (!output.stream) return std::nullopt;
  return output;
}

// Ends the run for a failure met while writing `path`; the partial output goes, and an
// old file of the name that it was to replace stays.
[[noreturn]] void FailExtraction(const std::string& path, OutputFile& output, ResultCode code,
                                 std::string_view text) {
  AppendProtocolLine("\n; " + path);
  output.stream->Close();
  output.stream.reset();
  dos::Files().Remove(output.writtenName);
  FatalExit(code, text);
}

class Extraction {
 public:
  Extraction(std::string path, OutputFile output, ArchiveEntryReader reader)
      : path_(std::move(path)), output_(std::move(output)), reader_(std::move(reader)) {}

  void Run(bool packedArchive) {
    uint8_t head[4];
    size_t headLength = ReadUpTo(head, sizeof head);
    bool unpack = packedArchive;
    if (packedArchive && IsAlwaysUnpackedName(output_.name)) {
      // Kept as they are by the control, but packed when added from the PC: unpack
      // only what really is a packed stream.
      unpack = headLength == 4 && std::memcmp(head, hc01::kMagic, 4) == 0;
    }
    if (unpack) {
      Unpack(head, headLength);
    } else {
      Copy(head, headLength);
    }
    AppendProtocolLine(LinePiece(path_));
    if (!output_.stream->Close()) Fail(kResultNoSpace, {});
    // One fsync, the file's own: the old file stays until the rename, and without a sync
    // of the directory a power loss can at worst bring the old one back.
    if (output_.Beside() && !dos::Files().Rename(output_.writtenName, output_.name)) {
      Fail(kResultCannotOpenFile, {});
    }
  }

 private:
  [[noreturn]] void Fail(ResultCode code, std::string_view text) {
    FailExtraction(path_, output_, code, text);
  }

  // The screen offers Escape, and Ctrl-C and the other stop signals arrive as it: a long
  // extraction stops between pieces, as a failed one does.
  void StopOnEscape() {
    if (EscapePressed()) Fail(kResultAborted, {});
  }

  // Reads up to `size` bytes of the entry, across media; a truncated archive ends the run.
  size_t ReadUpTo(uint8_t* buffer, size_t size) {
    size_t total = 0;
    while (total < size) {
      size_t got = 0;
      ArchiveEntryReader::Status status = reader_.Read(buffer + total, size - total, got);
      if (status == ArchiveEntryReader::Status::kEnd) break;
      if (status == ArchiveEntryReader::Status::kArchiveEnded) {
        Fail(0, operation_texts::UnpackFailure(hc01::UnpackResult::kReadFailed));
      }
      if (status == ArchiveEntryReader::Status::kAborted) Fail(kResultAborted, {});
      total += got;
    }
    return total;
  }

  void Copy(const uint8_t* head, size_t headLength) {
    if (output_.stream->Write(head, headLength) != headLength) Fail(kResultNoSpace, {});
    std::vector<uint8_t> buffer(kCopyPiece);
    for (;;) {
      size_t got = ReadUpTo(buffer.data(), buffer.size());
      if (got == 0) return;
      if (output_.stream->Write(buffer.data(), got) != got) Fail(kResultNoSpace, {});
      StopOnEscape();
    }
  }

  void Unpack(const uint8_t* head, size_t headLength) {
    if (headLength == 0) return;  // an empty file has no stream at all
    hc01::StreamByteSink sink(*output_.stream);
    std::unique_ptr<hc01::Unpacker> unpacker = hc01::Unpacker::Create(sink);
    if (!unpacker) Fail(0, operation_texts::UnpackFailure(hc01::UnpackResult::kNoMemory));
    CheckUnpack(unpacker->Feed({head, headLength}));
    std::vector<uint8_t> buffer(kCopyPiece);
    for (;;) {
      size_t got = ReadUpTo(buffer.data(), buffer.size());
      if (got == 0) break;
      CheckUnpack(unpacker->Feed({buffer.data(), got}));
      StopOnEscape();
    }
    CheckUnpack(unpacker->Finish());
    if (!unpacker->HeaderComplete()) Fail(0, operation_texts::UnpackFailure(hc01::UnpackResult::kReadFailed));
  }

  void CheckUnpack(hc01::Unpacker::Status status) {
    switch (status) {
      case hc01::Unpacker::Status::kOk: return;
      case hc01::Unpacker::Status::kNotHc01: Fail(0, operation_texts::UnpackFailure(hc01::UnpackResult::kNotPacked));
      case hc01::Unpacker::Status::kSinkFailed: Fail(0, operation_texts::UnpackFailure(hc01::UnpackResult::kWriteFailed));
      case hc01::Unpacker::Status::kDamaged: Fail(0, operation_texts::UnpackFailure(hc01::UnpackResult::kDamaged));
    }
  }

  std::string path_;
  OutputFile output_;
  ArchiveEntryReader reader_;
};

void ExtractListedFile(const ListedFile& listed) {
  uint32_t size = 0;
  uint16_t continued = 0;
  const WantedPart part{listed.path, listed.medium, listed.endMedium, true};
  std::vector<ArchiveShape> seen;
  // A file that starts on an earlier medium than the one in the drive may still have
  // an entry here, for its last part: take it from where it starts.
  const bool onStartMedium = listed.medium == 0 || listed.medium == listed.lastMedium;
  if (onStartMedium && FindEntry(listed.path, size, continued) == EntryLookup::kFound &&
      HoldsPart(part, continued, seen)) {
    seen.push_back(*CurrentArchiveShape());
  } else {
    if (listed.medium == 0) {
      CloseArchive();
      FatalExit(kResultNoFileAccess, {});
    }
    // The medium in the drive does not hold the start: it must not pass for it (it may
    // well hold a later part).
    std::vector<ArchiveShape> refused;
    if (std::optional<ArchiveShape> shape = CurrentArchiveShape()) refused.push_back(*shape);
    CloseArchive();
    if (!AskForMediumWithPart(part, size, continued, refused)) FatalExit(kResultAborted, {});
    seen.push_back(refused.back());
  }
  const size_t cut = listed.path.rfind('\\');
  const std::string outputName =
      cut == std::string::npos ? listed.path : listed.path.substr(cut + 1);
  if (!IsSafeOutputName(outputName)) {
    AppendProtocolLine("\n; " + listed.path);
    FatalExit(0, operation_texts::UnsafeOutputName(outputName));
  }
  if (IsFileOfTheRun(outputName)) {
    AppendProtocolLine("\n; " + listed.path);
    FatalExit(0, operation_texts::OutputIsFileOfTheRun(outputName));
  }
  std::optional<OutputFile> output = CreateOutput(outputName);
  if (!output) FatalExit(kResultCannotOpenFile, {});
  // Text mode turns every line end into two bytes on the way through the buffer: a
  // large one keeps the number of writes small.
  output->stream->SetBufferSize(kOutputBuffer);
  Extraction extraction(listed.path, std::move(*output),
                        ArchiveEntryReader(part, size, continued, std::move(seen)));
  extraction.Run(ArchivePacked());
}

}  // namespace

RunResult ExtractFile() {
  ProgramState& program = Program();
  switch (LoadListFile(program.listFileName)) {
    case ListLoad::kLoaded: break;
    case ListLoad::kCannotOpen: FatalExit(0, operation_texts::ListNotFound());
    default: FatalExit(0, operation_texts::NotEnoughMemory());
  }
  CreateArchiveState();
  switch (OpenArchive(program.backupFileName, ArchiveMode::kReadPlain)) {
    case OpenArchiveResult::kOk: break;
    case OpenArchiveResult::kFailed:
    case OpenArchiveResult::kInUse:
      FatalExit(0, operation_texts::ArchiveCannotBeOpened(program.backupFileName));
    case OpenArchiveResult::kNotArchive: FatalExit(0, operation_texts::ArchiveDamaged());
    default: FatalExit(0, operation_texts::NotEnoughMemory());
  }
  std::optional<ListedFile> listed = FindListedFile(program.fileArgument);
  if (listed) ExtractListedFile(*listed);
  DiscardReadList();
  CloseArchive();
  if (!listed) FatalExit(0, operation_texts::FilesNotFound());
  return RunResult::kDone;
}

}  // namespace zz
