/*
 * Runs the check of an archive without a connection to the control. The list is loaded first
 * because it tells whether the backup spans several media and how to recognise the first one. Each
 * medium then goes through the same ArchiveCheck object, which carries over the name of the file
 * that continues on the next. Only after the last medium is the check finished, the list compared
 * with it and the summary appended, since those steps need the results of the whole set.
 */
#include "operations/check_archive.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/status_display.h"
#include "link/keyboard_poll.h"
#include "operations/archive_check.h"
#include "operations/backup_listing.h"
#include "operations/check_texts.h"
#include "operations/operation_texts.h"
#include "pcfiles/archive_directory.h"
#include "pcfiles/archive_format.h"
#include "pcfiles/list_file.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// What tells one medium's archive file from another's.
struct MediumShape {
  int64_t length = 0;
  // Stays empty when ReadDirectoryOffset gives nothing; two such media are then told apart by
  // length alone.
  std::optional<uint32_t> directoryOffset;
  friend bool operator==(const MediumShape&, const MediumShape&) = default;
};

// Moves the stream's position, so whoever reads afterwards must seek first, as IsArchive does.
MediumShape ShapeOf(dos::Stream& stream) {
  MediumShape shape;
  if (stream.Seek(0, dos::SeekFrom::kEnd)) shape.length = stream.Tell();
  shape.directoryOffset = archive::ReadDirectoryOffset(stream);
  return shape;
}

bool IsArchive(dos::Stream& stream) {
  char magic[archive::kMagicSize];
  // A file shorter than the magic counts as no archive, the empty file included.
  if (!stream.Seek(0, dos::SeekFrom::kStart) || stream.Read(magic, sizeof magic) != sizeof magic) {
    return false;
  }
  const std::string_view read(magic, sizeof magic);
  return read == archive::kPlainMagic || read == archive::kPackedMagic;
}

std::unique_ptr<dos::Stream> OpenArchiveFile() {
  return dos::Files().Open(Program().backupFileName, "rb");
}

// Whether the archive in the drive begins with `name` (empty: any archive will do) and
// is none of the media seen.
bool BeginsWith(dos::Stream& stream, const std::string& name,
                const std::vector<MediumShape>& seen) {
  if (!IsArchive(stream)) return false;
  // A medium already checked and left in the drive has the same length and directory offset and is
  // refused here.
  if (std::find(seen.begin(), seen.end(), ShapeOf(stream)) != seen.end()) return false;
  if (name.empty()) return true;
  const std::optional<archive::FoundRecord> found = archive::FindRecord(stream, name);
  // Being in the directory is not enough: the file's data must stand directly behind the header,
  // which makes it the first one stored.
  return found && found->entry.dataOffset == archive::kHeaderSize;
}

// Asks for `medium` until the archive there begins with `name`; none when the operator
// gives up.
std::unique_ptr<dos::Stream> AskForArchive(unsigned medium, const std::string& name,
                                           const std::vector<MediumShape>& seen) {
  for (MediumAsk ask = MediumAsk::kFirst;; ask = MediumAsk::kAgain) {
    // Every answer but kContinue gives up; the caller decides whether that ends the run or only
    // the loop.
    if (AskForMedium(medium, ask) != ContinueAnswer::kContinue) return nullptr;
    std::unique_ptr<dos::Stream> stream = OpenArchiveFile();
    if (stream && BeginsWith(*stream, name, seen)) return stream;
  }
}

// The first file the list names on medium 1: what tells that medium from the others.
std::string FirstFileOfFirstMedium(const BackupListing& listing) {
  for (const ListedBackupFile& file : listing.files) {
    if (file.medium == 1) return file.path;
  }
  // An empty name lets BeginsWith take any archive not yet seen, for example when every listed
  // file stands on medium 2.
  return {};
}

void Report(ArchiveCheck::Severity severity, std::string_view path, const std::string& text) {
  // Problems of the archive as a whole come without a path and are reported under the backup
  // file's name.
  ReportProblem(severity == ArchiveCheck::Severity::kError ? ProblemKind::kError
                                                           : ProblemKind::kWarning,
                text, path.empty() ? std::string_view(Program().backupFileName) : path);
}

bool ShowAndPoll(std::string_view path) {
  ShowCurrentFile(path);
  return EscapePressed();
}

void AppendSummary(const ArchiveCheck& check, unsigned disagreements) {
  const std::vector<CheckedFile>& files = check.Files();
  const auto damaged = std::count_if(files.begin(), files.end(),
                                     [](const CheckedFile& file) { return file.damaged; });
  AppendProtocolLine(LinePiece(check_texts::kSummary));
  AppendProtocolLine(LinePiece(check_texts::FilesChecked(static_cast<unsigned>(files.size()))));
  AppendProtocolLine(LinePiece(check_texts::FilesDamaged(static_cast<unsigned>(damaged))));
  AppendProtocolLine(LinePiece(check_texts::ListDisagreements(disagreements)));
}

}  // namespace

RunResult CheckArchive() {
  ProgramState& program = Program();
  BackupListing listing;
  const bool haveList = LoadListFile(program.listFileName) != ListLoad::kCannotOpen;
  // The listing must be taken before DiscardReadList drops what was read.
  if (haveList) listing = TakeBackupListing();
  DiscardReadList();

  ArchiveCheck check(Report, ShowAndPoll);
  std::vector<MediumShape> seen;
  std::unique_ptr<dos::Stream> stream = OpenArchiveFile();
  // A backup over several media leaves its last one in the drive: begin with the first.
  if (listing.lastMedium > 1 && !(stream && BeginsWith(*stream, FirstFileOfFirstMedium(listing), seen))) {
    // Lets go of the file before the operator is asked to change the medium.
    stream.reset();
    stream = AskForArchive(1, FirstFileOfFirstMedium(listing), seen);
    if (!stream) FatalExit(kResultAborted, {});
  }
  // Reached without a stream only when the list names no second medium or could not be opened;
  // otherwise the operator has been asked above.
  if (!stream) FatalExit(0, operation_texts::ArchiveCannotBeOpened(program.backupFileName));
  for (unsigned medium = 1;; ++medium) {
    // Recorded before the check, so that the request for the next medium refuses this one.
    seen.push_back(ShapeOf(*stream));
    const ArchiveCheck::Medium result = check.CheckMedium(*stream, medium);
    if (result == ArchiveCheck::Medium::kNotArchive) {
      // Without a valid first medium nothing can be checked; on a later one the loop just ends,
      // and the results so far are still finished and summarised.
      if (medium == 1) FatalExit(0, operation_texts::ArchiveDamaged());
      break;
    }
    if (result == ArchiveCheck::Medium::kStopped) FatalExit(kResultAborted, {});
    if (result == ArchiveCheck::Medium::kEnds) break;
    stream.reset();
    stream = AskForArchive(medium + 1, check.ContinuingName(), seen);
    if (!stream) {
      program.abortedFlag = true;  // the rest goes unchecked, which Finish reports
      break;
    }
  }
  stream.reset();
  check.Finish();
  ShowCurrentFile("");
  unsigned disagreements = 0;
  if (!haveList) {
    // A missing list is one reported error, while the summary still shows 0 disagreements.
    ReportProblem(ProblemKind::kError, check_texts::ListMissing(), program.listFileName);
  } else {
    disagreements = CompareListing(listing, check, Report);
  }
  AppendSummary(check, disagreements);
  return RunResult::kDone;
}

}  // namespace zz
