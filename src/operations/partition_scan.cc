#include "operations/partition_scan.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/status_display.h"
#include "link/block_link.h"
#include "link/telegram.h"
#include "operations/backup.h"
#include "operations/control_connection.h"
#include "operations/file_classification.h"
#include "operations/result_report.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"
#include "services/control_directory.h"
#include "services/file_system_telegrams.h"

namespace zz {

namespace {

constexpr int kListingTries = 3;

bool Selected(uint32_t attributes, uint32_t mask) { return (attributes & mask) != 0; }

// A name with a line break would split its list line, and the pieces could read back as
// a section a restore obeys ("[ACTION]"): such a file or directory is neither listed nor
// backed up, and the list says so in its place.
void LeaveOutUnlistableName() { AppendProtocolLine(LinePiece(list_file::kCommentNameLeftOut)); }

// Counts one file in the totals (and, in a scan, lists it).
void CountFile(const std::string& path, uint32_t size) {
  ProgramState& program = Program();
  const TransferKind kind = ClassifyFile(path, program.runMode);
  if (kind == TransferKind::kSkip || kind == TransferKind::kUnsupported) return;
  program.scanTotalSize += size;
  program.targetSize += ArchiveEstimate(kind, size);
  if (program.runMode == RunMode::kScan) {
    AppendProtocolLine(LinePiece(list_file::ListEntryLine(path, size)));
  }
}

// Walks the subdirectories of `path` listed in `list`.
Walk WalkSubdirectories(const std::string& path, const ControlDirectoryList& list,
                        bool transferPass, BackupArchive* archive) {
  ProgramState& program = Program();
  if (program.runMode == RunMode::kBackup && !transferPass) AppendProtocolLine(LinePiece(path));
  const bool systemPartition = path.starts_with("SYS");
  for (const ControlDirectoryEntry& entry : list) {
    if (!Selected(entry.attributes, program.directoryAttributeMask)) continue;
    if (entry.name.starts_with(".")) continue;
    if (systemPartition && !program.options.altSystemFiles) continue;
    const std::string subdirectory = path + (path.ends_with("\\") ? "" : "\\") + entry.name;
    if (!list_file::IsListablePath(subdirectory)) {
      if (program.runMode == RunMode::kBackup && !transferPass) LeaveOutUnlistableName();
      continue;
    }
    ResultCode result = ChangeControlDirectory(subdirectory);
    if (result != kResultOk) {
      ReportResult(result, subdirectory);
    } else if (ScanDirectory(subdirectory, transferPass, archive) != Walk::kDone) {
      return Walk::kStopped;
    }
    result = ChangeControlDirectory(path);
    if (result != kResultOk) ReportResult(result, subdirectory);
  }
  return Walk::kDone;
}

// Reads the listing of `path`, the control's current directory. A listing that a link
// failure or a damaged block broke off is asked for again, after a new login, as a
// fetch is: three tries in all. A login that fails ends the run.
ResultCode ListDirectory(const std::string& path, ControlDirectoryList& list) {
  for (int attempt = 1;; ++attempt) {
    list.Free();
    uint16_t count = 0;
    uint32_t total = 0;
    ResultCode result = ReadControlDirectory(list, count, total);
    if (!IsLinkFailure(result) || attempt == kListingTries) return result;
    if (!Relogin()) FatalExit(result, {}, path);
    // The new login may have put the control back to a partition's root.
    result = ChangeControlDirectory(path);
    if (result != kResultOk) return result;
  }
}

}  // namespace

Walk ScanDirectory(const std::string& path, bool transferPass, BackupArchive* archive) {
  ProgramState& program = Program();
  if (!transferPass) ShowCurrentFile(path);
  ControlDirectoryList list;
  const ResultCode listed = ListDirectory(path, list);
  if (listed != kResultOk) {
    const bool escaped = listed == kResultAborted || listed == kTelegramUserAbort;
    // Without this listing the count pass has no totals and no list to give: the run
    // has failed, and must say so rather than end as if it had found nothing.
    if (!transferPass && !escaped) FatalExit(listed, {}, path);
    if (listed == kResultAborted) program.abortedFlag = true;
    ReportResult(listed, path);
    return Walk::kStopped;
  }
  for (const ControlDirectoryEntry& entry : list) {
    if (Selected(entry.attributes, program.directoryAttributeMask) ||
        Selected(entry.attributes, program.skipAttributeMask)) {
      continue;
    }
    const std::string file = path + "\\" + entry.name;
    if (!list_file::IsListablePath(file)) {
      if (transferPass || program.runMode == RunMode::kScan) LeaveOutUnlistableName();
      continue;
    }
    if (!transferPass) {
      CountFile(file, entry.size);
      continue;
    }
    const AfterFile after = BackupOneFile(*archive, file, entry.size);
    const bool escaped = TheLinkPort().EscapePressed();
    if (after != AfterFile::kGoOn || escaped) return Walk::kStopped;
  }
  if (!program.options.subdirectories) return Walk::kDone;
  return WalkSubdirectories(path, list, transferPass, archive);
}

RunResult ScanPartitions(bool isBackup) {
  ProgramState& program = Program();
  AppendProtocolLine(isBackup ? list_file::kListFileHeader : list_file::kScanHeader);
  AppendProtocolLine(LinePiece(list_file::kDate));
  AppendProtocolLine(LinePiece(RunDateText()));
  ShowSourcePath(program.controlPath);
  AppendProtocolLine(LinePiece(list_file::kPath));
  AppendProtocolLine(LinePiece(program.controlPath));
  ShowOperation(OperationLabel::kScanning);
  AppendProtocolLine(LinePiece(isBackup ? list_file::kDirectories : list_file::kScanList));

  const bool everyPartition = program.options.fullBackup ||
                              program.options.machinePartitions ||
                              program.options.logbook;
  for (size_t i = 0; i < kPartitions.size(); ++i) {
    if (everyPartition) program.controlPath = kPartitions[i];
    CheckControlPath();
    if (ScanDirectory(program.controlPath, false) != Walk::kDone) return RunResult::kFailed;
    if (!everyPartition) break;
    if (program.options.logbook && i == 0) break;
    if (program.options.machinePartitions && i == 1) break;
  }

  ShowSize(program.scanTotalSize);
  ShowPcSize(program.targetSize);
  AppendProtocolLine(LinePiece(list_file::kSize));
  AppendProtocolLine(LinePiece(list_file::ByteCountLine(program.scanTotalSize)));
  AppendProtocolLine(LinePiece(list_file::kTargetSize));
  AppendProtocolLine(LinePiece(list_file::KiloByteEstimateLine(program.targetSize)));
  return RunResult::kDone;
}

}  // namespace zz
