#include "operations/backup.h"

#include <string>

#include "common/decimal_number.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/problem_report.h"
#include "console/status_display.h"
#include "link/block_link.h"
#include "link/telegram.h"
#include "operations/backup_end.h"
#include "operations/control_connection.h"
#include "operations/file_classification.h"
#include "operations/operation_texts.h"
#include "operations/result_report.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"
#include "platform/dos/dos_files.h"
#include "services/archive_fetch_destination.h"
#include "services/control_file_fetch.h"
#include "services/listed_file_size.h"

namespace zz {

namespace {

constexpr int kTries = 3;
constexpr std::string_view kKernelDumpPath = "SYS:\\KERNEL.DMP";

void CreateBackupArchive(BackupArchive& archive) {
  const ProgramState& program = Program();
  archive.ExpectSize(program.targetSize);
  // Said before the first byte: without room for both, the old archive goes as the new
  // one grows.
  if (!dos::IsFloppyDrive(dos::DriveOfPath(program.backupFileName))) {
    if (const uint64_t missing = RoomMissingBesideTheArchive(program.backupFileName,
                                                             program.targetSize)) {
      ReportProblem(ProblemKind::kWarning, operation_texts::WritesInPlace((missing + 1023) / 1024));
    }
  }
  // The new archive takes the old one's place only when the run has finished.
  archive.HoldReplacement();
  const ArchiveMode mode =
      BackupIsPacked() ? ArchiveMode::kCreatePacked : ArchiveMode::kCreatePlain;
  const OpenArchiveResult opened = archive.Open(Program().backupFileName, mode);
  if (opened == OpenArchiveResult::kInUse) FatalExit(0, {});  // the refusal is shown
  if (opened != OpenArchiveResult::kOk) FatalExit(0, operation_texts::ArchiveCannotBeCreated());
  NoteBackupArchiveMade();
}

// Writes the directory and closes. An archive that a refused medium change already
// finished and closed has nothing left to write.
void FinishBackupArchive(BackupArchive& archive) {
  if (!archive.IsOpen()) return;
  if (archive.WriteDirectory() != DirectoryWrite::kWritten || !archive.Close()) {
    FatalExit(0, operation_texts::ArchiveWriteError());
  }
}

// One try of the file, checked against `listedSize`; corrects the progress total by
// what the archive took.
ResultCode FetchOnce(BackupArchive& archive, std::string_view path, TransferKind kind,
                     uint32_t size, std::optional<uint32_t> listedSize) {
  ProgramState& program = Program();
  ArchiveFetchDestination destination(archive);
  const ResultCode result = ReceiveControlFile(destination, path, kind, listedSize);
  if (size != 0 && program.progressTotalSize != 0) {
    program.progressTotalSize += destination.Size() - size;
    ShowPcSize(program.progressTotalSize);
  }
  return result;
}

void WarnAboutLineTrouble(const TransferStatistics& before) {
  const TransferStatistics after = LinkGetStatistics();
  if (after.overruns != before.overruns) {
    ReportProblem(ProblemKind::kWarning, operation_texts::OverrunsWarning());
  } else if (after.blockRetries != before.blockRetries) {
    ReportProblem(ProblemKind::kWarning, operation_texts::BlockRetriesWarning());
  }
}

// The first two tokens of a scan-list line: the path and the size (0 when missing).
void SplitListEntry(std::string_view line, std::string& path, uint32_t& size) {
  auto isDelimiter = [](char c) { return c == ' ' || c == '\t'; };
  size_t begin = 0;
  while (begin < line.size() && isDelimiter(line[begin])) ++begin;
  path.assign(ListEntryPath(line.substr(begin)));
  size = ReadUnsignedDecimal(line.substr(begin + path.size()));
  // The path keeps at most what the archive can name; the size follows the whole path.
  if (path.size() > kMaxNameLength) path.resize(kMaxNameLength);
}

// Copies the sections of the scan file that the backup list keeps and backs up the
// files of its [SCANLIST].
void BackupScanListLines(BackupArchive& archive) {
  enum class Section { kNone, kPath, kDirectories, kList } section = Section::kNone;
  std::string line;
  size_t copiedLines = 0;
  bool last = TheReadList().lines.empty();
  while (!last) {
    last = TakeListLine(line);
    if (line.starts_with("[")) {
      // An empty directory section keeps an empty line in the list.
      if (section == Section::kDirectories && copiedLines == 0) AppendProtocolLine("\n");
      section = Section::kNone;
      copiedLines = 0;
      if (line.starts_with(list_file::kPath)) {
        AppendProtocolLine(LinePiece(list_file::kPath));
        section = Section::kPath;
      } else if (line.starts_with(list_file::kDirectories)) {
        AppendProtocolLine(LinePiece(list_file::kDirectories));
        section = Section::kDirectories;
      } else if (line == list_file::kScanList) {
        AppendProtocolLine(LinePiece(list_file::kBackupList));
        section = Section::kList;
      }
      continue;
    }
    if (section == Section::kPath || section == Section::kDirectories) {
      AppendProtocolLine(LinePiece(line));
      ++copiedLines;
    } else if (section == Section::kList) {
      std::string path;
      uint32_t size = 0;
      SplitListEntry(line, path, size);
      if (BackupOneFile(archive, path, size) != AfterFile::kGoOn) break;
    }
  }
  DiscardReadList();
}

bool IsCheckFailure(ResultCode result) {
  return result == kResultFetchIncomplete || result == kResultFetchPackedDamaged;
}

// The size a fetch of `path` must come to. The walk's listing, taken just before, gives
// it; a scan file's size may be old but is checked all the same (a move shows below),
// and where none is known (the kernel dump, a scan line without one) the control is
// asked first. A file the listing does not show is fetched unchecked: the fetch itself
// reports what is wrong.
std::optional<uint32_t> SizeToCheck(std::string_view path, uint32_t size) {
  if (size != 0 || Program().runMode == RunMode::kBackup) return size;
  uint32_t listed = 0;
  if (ListedFileSize(path, listed) != kResultOk) return std::nullopt;
  return listed;
}

// Saves one file that travels as `kind`.
AfterFile BackupClassifiedFile(BackupArchive& archive, std::string_view path, uint32_t size,
                               TransferKind kind) {
  ProgramState& program = Program();
  const TransferStatistics before = LinkGetStatistics();
  if (kind != TransferKind::kSkip) ShowCurrentFile(path);

  ResultCode result = kResultOk;
  bool repeated = false;
  std::optional<uint32_t> listedSize;
  bool sizeMoved = false;
  if (kind == TransferKind::kUnsupported) {
    ReportProblem(ProblemKind::kError, operation_texts::UnsupportedFileType(), path);
    NoteUnsupportedFile();
  } else if (BackupSaves(kind)) {
    listedSize = SizeToCheck(path, size);
  }
  for (int attempt = 0; BackupSaves(kind) && attempt < kTries; ++attempt) {
    const MediumNumber medium = archive.Medium();
    result = FetchOnce(archive, path, kind, size, listedSize);
    if (!IsLinkFailure(result)) break;
    if (IsCheckFailure(result)) {
      // The exchange itself ended cleanly, so no new login is needed. A file that
      // really changed since its listing must not fail for that: the control's size
      // now is what the next fetch must come to.
      if (attempt == kTries - 1) break;
      uint32_t now = 0;
      if (listedSize && ListedFileSize(path, now) == kResultOk && now != *listedSize) {
        listedSize = now;
        sizeMoved = true;
      }
    } else if (!Relogin()) {
      FatalExit(result, {}, path);
    }
    // Once the file has crossed to a new medium its first part is on the one before:
    // fetching it again would store it twice. It is reported as failed instead; the
    // new medium holds nothing of it.
    if (archive.Medium() != medium) break;
    if (attempt < kTries - 1) {
      ShowOperation(OperationLabel::kRepeat);
      repeated = true;
    }
  }
  WarnAboutLineTrouble(before);

  if (result != kResultOk) {
    if (result == kResultArchiveWriteFailed) result = kResultAborted;
    ReportResult(result, path);
    // Escape while the control was still to answer stops the run as it does between
    // blocks: the operator wants out, not the next file.
    if (result == kResultAborted || result == kTelegramUserAbort) {
      program.abortedFlag = true;
      return AfterFile::kStopRun;
    }
  } else if (BackupSaves(kind)) {
    if (sizeMoved) {
      ReportProblem(ProblemKind::kWarning, operation_texts::FileChangedDuringBackup(), path);
      size = *listedSize;
    }
    AppendProtocolLine(LinePiece(list_file::ListEntryLine(path, size)));
  }
  if (repeated) ShowOperation(OperationLabel::kTransfer);
  MediumNumber medium = 0;
  if (archive.TakeMediumChange(medium)) {
    AppendProtocolLine(LinePiece(list_file::kMedium));
    AppendProtocolLine(LinePiece(list_file::MediumLine(medium)));
    AppendProtocolLine(LinePiece(list_file::kBackupList));
  }
  return AfterFile::kGoOn;
}

}  // namespace

AfterFile BackupOneFile(BackupArchive& archive, std::string_view path, uint32_t size) {
  return BackupClassifiedFile(archive, path, size, ClassifyFile(path, Program().runMode));
}

Visit FetchingVisitor::VisitFile(const WalkedFile& file) {
  const AfterFile after = BackupClassifiedFile(archive_, file.path, file.size, file.kind);
  const bool escaped = TheLinkPort().EscapePressed();
  return after == AfterFile::kGoOn && !escaped ? Visit::kGoOn : Visit::kStop;
}

// The note stands in [BACKUPLIST] where the file would have been.
void FetchingVisitor::UnlistableFile(std::string_view /*path*/) { NoteNameLeftOut(); }

RunResult RunBackupPass(BackupArchive& archive) {
  ProgramState& program = Program();
  CreateBackupArchive(archive);
  FetchingVisitor fetching(archive);
  WalkPartitions(PartitionsToFetch(), fetching);
  FinishBackupArchive(archive);
  // What the media hold, for the list's target size: the corrections after each try
  // see only a file's part on its last medium.
  program.progressTotalSize = archive.StoredDataSize();
  return RunResult::kDone;
}

RunResult BackupFromScanList(BackupArchive& archive, bool isKernelDump) {
  ProgramState& program = Program();
  ShowOperation(OperationLabel::kBackup);
  if (!isKernelDump) {
    std::string first;
    if (!TheReadList().lines.empty()) TakeListLine(first);
    if (first != list_file::kScanHeader) {
      const std::string& name =
          program.scanFileName.empty() ? program.listFileName : program.scanFileName;
      FatalExit(0, operation_texts::ScanFileMissing(name));
    }
  }
  AppendProtocolLine(list_file::kListFileHeader);
  AppendProtocolLine(LinePiece(list_file::kCommentSelectedFiles));
  AppendProtocolLine(LinePiece(list_file::kDate));
  AppendProtocolLine(LinePiece(RunDateText()));
  CreateBackupArchive(archive);
  if (isKernelDump) {
    AppendProtocolLine(LinePiece(list_file::kBackupList));
    BackupOneFile(archive, kKernelDumpPath, 0);
  } else {
    BackupScanListLines(archive);
  }
  FinishBackupArchive(archive);
  return RunResult::kDone;
}

}  // namespace zz
