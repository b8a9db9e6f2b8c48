#include "operations/extract.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/stream_byte_sink.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "console/problem_report.h"
#include "operations/archive_entry_reader.h"
#include "operations/entry_data_copy.h"
#include "operations/extract_output.h"
#include "operations/list_in_step.h"
#include "operations/listed_archive.h"
#include "operations/name_patterns.h"
#include "operations/operation_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/binary_file_names.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "platform/dos/dos_files.h"
#include "services/result_message.h"

namespace zz {

namespace {

constexpr ResultCode kResultCannotOpenFile = 33;  // the output cannot be created
constexpr ResultCode kResultNoFileAccess = 45;    // the archive holds no such file
constexpr ResultCode kResultNoSpace = 53;         // the output's drive is full
constexpr size_t kOutputBuffer = 1024 * 1024;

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
      medium = list_file::MediumNumberOfLine(line);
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

// What the operator reads for a failed write: a full disk as the code for it, any
// other failure (an I/O error, say) as a write failure.
struct FailureCause {
  ResultCode code = 0;
  std::string text;  // with code 0
};

FailureCause WriteFailure(dos::Error error) {
  if (error == dos::Error::kDiskFull) return {kResultNoSpace, {}};
  return {0, operation_texts::WriteFailed()};
}

// Ends the run for a failure met while extracting `path`. The partial output goes; an
// old file of the name stays, unless it was being written in place, which the
// operator is told.
[[noreturn]] void FailExtraction(const std::string& path, ExtractOutput* output,
                                 const FailureCause& cause) {
  AppendProtocolLine("\n; " + path);
  if (output != nullptr) {
    const bool oldFileLost = output->Where() == ExtractOutput::Place::kInPlace;
    output->Discard();
    if (oldFileLost) {
      ReportProblem(ProblemKind::kError, cause.code != 0 ? ResultMessage(cause.code) : cause.text,
                    output->Name());
      FatalExit(0, operation_texts::OldFileLost(output->Name()));
    }
  }
  FatalExit(cause.code, cause.text);
}

FailureCause CopyFailure(EntryCopy copy, const dos::Stream* output) {
  switch (copy) {
    case EntryCopy::kDone: break;
    case EntryCopy::kArchiveEnded:
      return {0, operation_texts::UnpackFailure(hc01::UnpackResult::kReadFailed)};
    case EntryCopy::kAborted: return {kResultAborted, {}};
    case EntryCopy::kNotPacked:
      return {0, operation_texts::UnpackFailure(hc01::UnpackResult::kNotPacked)};
    case EntryCopy::kDamaged:
      return {0, operation_texts::UnpackFailure(hc01::UnpackResult::kDamaged)};
    case EntryCopy::kNoMemory:
      return {0, operation_texts::UnpackFailure(hc01::UnpackResult::kNoMemory)};
    case EntryCopy::kSinkFailed:
      break;
  }
  return WriteFailure(output != nullptr ? output->LastError() : dos::Error::kIo);
}

// The located entry of a listed file, ready to be read from its start.
struct LocatedEntry {
  BackupArchive* archive;
  WantedPart part;
  uint32_t size = 0;
  uint16_t continued = 0;
  std::vector<ArchiveShape> seen;

  ArchiveEntryReader Reader() const {
    return ArchiveEntryReader(*archive, part, size, continued, seen);
  }
};

LocatedEntry LocateEntry(BackupArchive& archive, const ListedFile& listed) {
  LocatedEntry entry{&archive, WantedPart{listed.path, listed.medium, listed.endMedium, true}};
  // A file that starts on an earlier medium than the one in the drive may still have
  // an entry here, for its last part: take it from where it starts.
  const bool onStartMedium = listed.medium == 0 || listed.medium == listed.lastMedium;
  if (onStartMedium &&
      archive.FindEntry(listed.path, entry.size, entry.continued) == EntryLookup::kFound &&
      HoldsPart(archive, entry.part, entry.continued, entry.seen)) {
    entry.seen.push_back(*archive.CurrentShape());
    return entry;
  }
  if (listed.medium == 0) {
    archive.Close();
    FatalExit(kResultNoFileAccess, {});
  }
  // The medium in the drive does not hold the start: it must not pass for it (it may
  // well hold a later part).
  std::vector<ArchiveShape> refused;
  if (std::optional<ArchiveShape> shape = archive.CurrentShape()) refused.push_back(*shape);
  archive.Close();
  if (!AskForMediumWithPart(archive, entry.part, entry.size, entry.continued, refused)) {
    FatalExit(kResultAborted, {});
  }
  entry.seen.push_back(refused.back());
  return entry;
}

// What the output will take, told by a pass over the entry without writing: only for a
// file wholly on the medium in the drive, which is then put back at the entry's start.
std::optional<uint64_t> MeasureOutput(const LocatedEntry& entry, EntryDecoding decoding,
                                      bool binary) {
  if (entry.continued != 0) return std::nullopt;
  CountingSink counter;
  ArchiveEntryReader reader = entry.Reader();
  if (EntryCopy copy = CopyEntryData(reader, decoding, counter); copy != EntryCopy::kDone) {
    FailExtraction(entry.part.path, nullptr, CopyFailure(copy, nullptr));
  }
  uint32_t size = 0;
  uint16_t continued = 0;
  if (entry.archive->FindEntry(entry.part.path, size, continued) != EntryLookup::kFound) {
    FailExtraction(entry.part.path, nullptr,
                   {0, operation_texts::UnpackFailure(hc01::UnpackResult::kReadFailed)});
  }
  return counter.OutputBytes(!binary);
}

void ExtractListedFile(BackupArchive& archive, const ListedFile& listed) {
  const LocatedEntry entry = LocateEntry(archive, listed);
  const std::string outputName = OutputNameOf(listed.path);
  if (!IsSafeOutputName(outputName)) {
    AppendProtocolLine("\n; " + listed.path);
    FatalExit(0, operation_texts::UnsafeOutputName(outputName));
  }
  if (IsFileOfTheRun(outputName)) {
    AppendProtocolLine("\n; " + listed.path);
    FatalExit(0, operation_texts::OutputIsFileOfTheRun(outputName));
  }
  // Files the control keeps as they are come out byte for byte, unpacked where they
  // are packed (added from the PC); everything else is text with CR LF line ends.
  const bool binary = IsBinaryFileName(outputName);
  const EntryDecoding decoding = !archive.Packed() ? EntryDecoding::kCopy
                                 : binary         ? EntryDecoding::kUnpackIfPacked
                                                  : EntryDecoding::kUnpack;
  OutputOpening opening = ExtractOutput::Open(
      outputName, binary, [&] { return MeasureOutput(entry, decoding, binary); });
  if (!opening.output) {
    if (opening.refusal == OutputRefusal::kDoesNotFit) {
      AppendProtocolLine("\n; " + listed.path);
      FatalExit(0, operation_texts::OutputDoesNotFit(outputName, opening.shortfall));
    }
    FatalExit(kResultCannotOpenFile, {});
  }
  ExtractOutput& output = *opening.output;
  // Text mode turns every line end into two bytes on the way through the buffer: a
  // large one keeps the number of writes small.
  output.Stream().SetBufferSize(kOutputBuffer);
  ArchiveEntryReader reader = entry.Reader();
  hc01::StreamByteSink sink(output.Stream());
  if (EntryCopy copy = CopyEntryData(reader, decoding, sink); copy != EntryCopy::kDone) {
    FailExtraction(listed.path, &output, CopyFailure(copy, &output.Stream()));
  }
  AppendProtocolLine(LinePiece(listed.path));
  // One fsync of the data, the file's own, and one of its directory for its name.
  switch (output.Complete()) {
    case ExtractOutput::Finish::kDone: break;
    case ExtractOutput::Finish::kWriteFailed:
      FailExtraction(listed.path, &output, WriteFailure(output.LastError()));
    case ExtractOutput::Finish::kRenameFailed:
      FailExtraction(listed.path, &output, {kResultCannotOpenFile, {}});
  }
}

}  // namespace

RunResult ExtractFile(BackupArchive& archive) {
  ProgramState& program = Program();
  LoadListOrExit();
  OpenArchiveForReadingOrExit(archive, DirectoryCheck::kNone);
  std::optional<ListedFile> listed = FindListedFile(program.fileArgument);
  if (listed) ExtractListedFile(archive, *listed);
  DiscardReadList();
  archive.Close();
  if (!listed) FatalExit(0, operation_texts::FilesNotFound());
  return RunResult::kDone;
}

}  // namespace zz
