#include "operations/partition_scan.h"

#include <string_view>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/status_display.h"
#include "operations/file_classification.h"
#include "operations/partition_walk.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/run_date.h"

namespace zz {

namespace {

// Both passes count every file a backup takes into the totals and show each directory
// as it is read. Without a listing there are no totals and no list to give: the run has
// failed, and must say so rather than end as if it had found nothing.
class CountingVisitor : public WalkVisitor {
 public:
  void EnterDirectory(std::string_view path) override { ShowCurrentFile(path); }
  void ListingFailed(std::string_view path, ResultCode code) override {
    FatalExit(code, {}, path);
  }
  Visit VisitFile(const WalkedFile& file) override {
    if (!BackupSaves(file.kind)) return Visit::kGoOn;
    ProgramState& program = Program();
    program.scanTotalSize += file.size;
    program.targetSize += ArchiveEstimate(file.kind, file.size);
    Counted(file);
    return Visit::kGoOn;
  }

 protected:
  virtual void Counted(const WalkedFile& /*file*/) {}
};

// The count pass of a backup: each walked directory gets its line under [DIRECTORIES].
// A file whose name no list can hold gets its note from the transfer pass, in
// [BACKUPLIST]; a directory's note comes here, as nothing of it is walked later.
class DirectoryCounting final : public CountingVisitor {
 public:
  void SubdirectoriesFollow(std::string_view path) override {
    AppendProtocolLine(LinePiece(path));
  }
  void UnlistableDirectory(std::string_view /*path*/) override { NoteNameLeftOut(); }
};

// The scan run: every counted file gets its line under [SCANLIST].
class ScanListing final : public CountingVisitor {
 public:
  void UnlistableFile(std::string_view /*path*/) override { NoteNameLeftOut(); }

 private:
  void Counted(const WalkedFile& file) override {
    AppendProtocolLine(LinePiece(list_file::ListEntryLine(file.path, file.size)));
  }
};

}  // namespace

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

  DirectoryCounting counting;
  ScanListing listing;
  WalkVisitor& visitor = isBackup ? static_cast<WalkVisitor&>(counting) : listing;
  if (WalkPartitions(PartitionsToCount(), visitor) != Walk::kDone) return RunResult::kFailed;

  ShowSize(program.scanTotalSize);
  ShowPcSize(program.targetSize);
  AppendProtocolLine(LinePiece(list_file::kSize));
  AppendProtocolLine(LinePiece(list_file::ByteCountLine(program.scanTotalSize)));
  AppendProtocolLine(LinePiece(list_file::kTargetSize));
  AppendProtocolLine(LinePiece(list_file::KiloByteEstimateLine(program.targetSize)));
  return RunResult::kDone;
}

}  // namespace zz
