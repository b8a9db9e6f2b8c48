#include "operations/restore.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/decimal_number.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/status_display.h"
#include "link/block_link.h"
#include "operations/control_connection.h"
#include "operations/file_classification.h"
#include "operations/list_in_step.h"
#include "operations/listed_archive.h"
#include "operations/operation_texts.h"
#include "operations/packed_entry_check.h"
#include "operations/restore_order.h"
#include "operations/result_report.h"
#include "pcfiles/archive_directory.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "services/control_file_send.h"
#include "services/file_system_telegrams.h"
#include "services/login_telegrams.h"

namespace zz {

namespace {

constexpr ResultCode kResultCannotOpenFile = 33;   // the file is in use
constexpr ResultCode kResultExists = 34;           // the file or directory exists
constexpr ResultCode kResultCannotChangeDirectory = 47;
constexpr int kTries = 3;
constexpr uint16_t kReconnectPauseSeconds = 10;

enum class Section { kNone, kSize, kTargetSize, kMedium, kPath, kAction, kList };

bool AutomaticReset() {
  const uint32_t both = kFeaturePacking | kFeatureBinary;
  return (Program().controlFeatureFlags & both) == both;
}

// The highest medium the list names: the one it was written on, which is in the drive
// when the restore starts. 0 for a list without media.
MediumNumber LastMediumOfList() {
  MediumNumber last = 0;
  bool mediumFollows = false;
  for (const std::string& line : TheReadList().lines) {
    if (mediumFollows && !line.starts_with('[')) {
      last = std::max<MediumNumber>(last, list_file::MediumNumberOfLine(line));
    }
    mediumFollows = line.starts_with(list_file::kMedium);
  }
  return last;
}

// Whether the entry the archive was just positioned at by FindEntry, `size` bytes long,
// lies within the archive's data: a damaged size would send the file cut short, or
// with the directory's bytes behind it, as if it were whole.
bool EntryWithinData(BackupArchive& archive, uint32_t size) {
  const std::optional<ArchiveShape> shape = archive.CurrentShape();
  return shape && shape->position + int64_t{size} <= int64_t{shape->directoryOffset};
}

// Per medium, the entries the list places on it but its last one: only a medium's last
// file can go on on the next medium, so the others are on their medium alone, and
// finding one of them in the archive in the drive tells that the medium is the right one.
using EntriesOfMedia = std::unordered_map<MediumNumber, std::vector<std::string>>;
EntriesOfMedia EntriesOnlyOnTheirMedium() {
  EntriesOfMedia entries;
  MediumNumber medium = 0;
  bool mediumFollows = false;
  bool inList = false;
  for (const std::string& line : TheReadList().lines) {
    if (line.starts_with('[')) {
      mediumFollows = line.starts_with(list_file::kMedium);
      inList = line.starts_with(list_file::kBackupList);
      continue;
    }
    if (mediumFollows) {
      medium = list_file::MediumNumberOfLine(line);
      mediumFollows = false;
    } else if (inList && medium != 0) {
      entries[medium].emplace_back(ListEntryPath(line));
    }
  }
  for (auto& [number, paths] : entries) paths.pop_back();
  return entries;
}

class Restore {
 public:
  explicit Restore(BackupArchive& archive) : archive_(archive) {}

  void Run() {
    ProgramState& program = Program();
    LoadListOrExit();
    ShowSourcePath(program.listFileName);
    // Before the reordering, which moves entries away from their neighbours.
    entriesOfMedia_ = EntriesOnlyOnTheirMedium();
    if (BuildRestoreOrder() && AskRestoreConfirmation() != ConfirmAnswer::kYes) {
      FatalExit(kResultAborted, {});
    }

    OpenArchiveForReadingOrExit(archive_, DirectoryCheck::kRequired);
    // The sender counts on from here when a file continues on the next medium.
    archive_.SetMedium(std::max<MediumNumber>(LastMediumOfList(), 1));
    ShowOperation(OperationLabel::kTransfer);

    std::string line;
    bool last = TheReadList().lines.empty();
    while (!last && !stop_) {
      last = TakeListLine(line);
      Handle(line);
    }
    DiscardReadList();
    // A run that put nothing back never ends as a clean one.
    if (restored_ == 0) {
      ReportProblem(ProblemKind::kError, entries_ == 0 ? operation_texts::NoFileInList()
                                                       : operation_texts::NoFileRestored());
    }
  }

 private:
  void Handle(const std::string& line) {
    ProgramState& program = Program();
    if (line.starts_with('[')) section_ = Section::kNone;
    switch (section_) {
      case Section::kNone:
        if (line.starts_with(list_file::kSize)) {
          section_ = Section::kSize;
        } else if (line.starts_with(list_file::kTargetSize)) {
          section_ = Section::kTargetSize;
        } else if (line.starts_with(list_file::kMedium)) {
          section_ = Section::kMedium;
        } else if (line.starts_with(list_file::kPath)) {
          section_ = Section::kPath;
        } else if (line == list_file::kAction) {
          section_ = Section::kAction;
        } else if (line.starts_with(list_file::kBackupList)) {
          section_ = Section::kList;
        }
        return;
      case Section::kSize:
        program.scanTotalSize = ReadUnsignedDecimal(line);
        ShowSize(program.scanTotalSize);
        section_ = Section::kNone;
        return;
      case Section::kTargetSize:
        program.progressTotalSize = ReadUnsignedDecimal(line);
        section_ = Section::kNone;
        return;
      case Section::kMedium:
        medium_ = list_file::MediumNumberOfLine(line);
        section_ = Section::kNone;
        return;
      case Section::kPath:
        section_ = Section::kNone;
        return;
      case Section::kAction:
        if (list_file::IsActionLine(line, list_file::kActionWaitAfterReset)) {
          program.resetWaitSeconds = list_file::WaitAfterResetSeconds(line);
        } else if (list_file::IsActionLine(line, list_file::kActionReset)) {
          ResetControl();
        }
        return;
      case Section::kList:
        RestoreEntry(std::string(ListEntryPath(line)), ListEntrySize(line));
        return;
    }
  }

  // Escape cuts a wait around the reset short. A stop signal arrives as Escape too, but
  // ends the run: before the control is reset, or before the rest of the files go out.
  static void WaitUnlessStopped(uint32_t seconds) {
    if (WaitOrEscape(seconds) == WaitEnd::kStopSignal) FatalExit(0, operation_texts::Aborted());
  }

  void ResetControl() {
    if (!AutomaticReset()) {
      if (AskPowerCycle() != ContinueAnswer::kContinue) FatalExit(0, operation_texts::Aborted());
      if (!Relogin()) FatalExit(0, operation_texts::NoLoginAfterPowerCycle());
      return;
    }
    ProgramState& program = Program();
    ShowOperation(OperationLabel::kAutomaticReset);
    WaitUnlessStopped(1);
    ControlCommand(kCommandReset);
    WaitUnlessStopped(program.resetWaitSeconds);
    ShowOperation(OperationLabel::kReconnectAfterReset);
    // A searched rate is searched again: the control may come back at another one.
    if (program.baudAutomatic) LinkClose();
    for (;;) {
      bool open = true;
      if (program.baudAutomatic) {
        int32_t baud = 0;
        open = LinkOpen(program.link.portName, program.link.irqNumber, baud,
                        program.link.parity) == kResultOk;
        if (open) program.link.baudRate = baud;
      }
      if (open && Login(kFileSystemUser) == kResultOk) break;
      if (WaitOrEscape(kReconnectPauseSeconds) != WaitEnd::kElapsed) {
        FatalExit(0, operation_texts::Aborted());
      }
    }
    ShowOperation(OperationLabel::kTransfer);
  }

  // Sends one file; `sent_` tells whether it went (a result of 0 may report a file that
  // was not sent), and what a text send could not carry as stored.
  ResultCode Send(const std::string& path, std::optional<uint32_t> listedSize) {
    sent_ = {};
    uint32_t size = 0;
    uint16_t continued = 0;
    const bool found = archive_.FindEntry(path, size, continued) == EntryLookup::kFound;
    if (found && !EntryWithinData(archive_, size)) return kResultNoFileAccess;
    const TransferKind kind = ClassifyFile(path, RunMode::kRestore, archive_.Packed());
    // A file that goes on on the next medium is sent unchecked: checking it first
    // would ask for every medium twice.
    if (kind == TransferKind::kPacked && found && continued == 0) {
      const PackedEntryCheck check = CheckPackedEntry(archive_, path, size, listedSize);
      if (check.verdict == PackedEntryCheck::Verdict::kDamaged) {
        ReportProblem(ProblemKind::kError, PackedEntryDamage(check, listedSize), path);
        sent_.went = false;
        return kResultOk;
      }
      if (check.verdict == PackedEntryCheck::Verdict::kWrongSize) {
        ReportProblem(ProblemKind::kWarning, PackedEntryDamage(check, listedSize), path);
      }
    }
    if (NeedsCommandBeforeRestore(path)) {
      if (ResultCode prepared = ControlCommand(kCommandBeforeTimes); prepared != kResultOk) {
        FatalExit(prepared, {});
      }
    }
    switch (kind) {
      case TransferKind::kBinary:
      case TransferKind::kPacked:
        return SendArchiveFile(archive_, path, kind);
      case TransferKind::kText:
        return SendArchiveTextFile(archive_, path, sent_.textChanges);
      default:
        ReportProblem(ProblemKind::kError, operation_texts::UnsupportedFileType(), path);
        sent_.went = false;
        return kResultOk;
    }
  }

  // The warnings for a text file that reached the control otherwise than stored.
  void ReportTextChanges(const std::string& path) const {
    if (sent_.textChanges.nulAsLineEnd) {
      ReportProblem(ProblemKind::kWarning, operation_texts::TextNulAsLineEnd(), path);
    }
    if (sent_.textChanges.carriageReturnDropped) {
      ReportProblem(ProblemKind::kWarning, operation_texts::TextCarriageReturnDropped(), path);
    }
  }

  // Whether the archive in the drive holds another file that only `medium` holds. Once
  // found, it stays known until the medium is changed, so that a list of many missing
  // files does not search the medium's entries for each.
  bool DriveHoldsMedium(MediumNumber medium, const std::string& path) {
    if (archive_.Medium() != medium) return false;
    if (mediumInDrive_ == medium) return true;
    const auto it = entriesOfMedia_.find(medium);
    if (it == entriesOfMedia_.end()) return false;
    uint32_t size = 0;
    uint16_t continued = 0;
    const bool holds = std::any_of(it->second.begin(), it->second.end(), [&](const std::string& other) {
      return other != path && archive_.FindEntry(other, size, continued) == EntryLookup::kFound;
    });
    if (holds) mediumInDrive_ = medium;
    return holds;
  }

  // A file of another medium than the one in the drive is never taken from there: a
  // file that continues there has an entry of the same name for its last part.
  ResultCode SendFromItsMedium(const std::string& path, std::optional<uint32_t> listedSize) {
    if (medium_ != 0 && archive_.Medium() != medium_) return kResultFileMissing;
    return Send(path, listedSize);
  }

  void RestoreEntry(const std::string& path, std::optional<uint32_t> listedSize) {
    ++entries_;
    const size_t cut = path.rfind('\\');
    const std::string directory = cut == std::string::npos ? std::string() : path.substr(0, cut);
    ResultCode rc = kResultOk;
    bool retried = false;
    MediumAsk mediumAsk = MediumAsk::kFirst;  // again once the medium inserted lacked the file
    for (int attempt = 0; attempt < kTries;) {
      rc = directory.empty() ? kResultOk : ChangeControlDirectory(directory);
      if (rc == kResultCannotChangeDirectory) rc = CreateControlPath(directory);
      if (rc != kResultOk) {
        ReportResult(rc);
        if (IsLinkFailure(rc)) {
          Relogin();
          ++attempt;
          retried = true;
          continue;
        }
      }
      if (attempt > 0) ShowOperation(OperationLabel::kRepeat);
      ShowCurrentFile(path);
      rc = SendFromItsMedium(path, listedSize);
      if ((rc == kResultExists || rc == kResultCannotOpenFile) &&
          DeleteControlFile(path) == kResultOk) {
        rc = SendFromItsMedium(path, listedSize);
      }
      if (rc == kResultFileMissing) {
        // Asking again for the medium that is in the drive would never end.
        if (medium_ == 0 || DriveHoldsMedium(medium_, path)) {
          rc = kResultNoFileAccess;
          break;
        }
        archive_.Close();
        mediumInDrive_ = 0;
        if (AskForMedium(medium_, mediumAsk) != ContinueAnswer::kContinue) {
          rc = kResultAborted;
          break;
        }
        // The next try sends from the medium; one that cannot be opened shows there.
        archive_.Open(Program().backupFileName, ArchiveMode::kReadPlain);
        archive_.SetMedium(medium_);
        mediumAsk = MediumAsk::kAgain;
        continue;  // a medium change uses up no try
      }
      if (IsLinkFailure(rc)) {
        if (!Relogin()) FatalExit(rc, {}, path);
        ++attempt;
        retried = true;
        continue;
      }
      break;
    }
    if (rc != kResultOk) {
      ReportResult(rc, path);
      if (rc == kResultAborted) {
        Program().abortedFlag = true;
        stop_ = true;
      }
    } else if (sent_.went) {
      ReportTextChanges(path);
      AppendProtocolLine(LinePiece(path));
      ++restored_;
    }
    if (retried) ShowOperation(OperationLabel::kTransfer);
  }

  struct Sent {
    bool went = true;  // false for a file reported as not sent
    TextSendChanges textChanges;
  };

  BackupArchive& archive_;
  EntriesOfMedia entriesOfMedia_;
  Sent sent_;
  size_t entries_ = 0;   // [BACKUPLIST] lines met
  size_t restored_ = 0;  // files sent
  MediumNumber mediumInDrive_ = 0;  // the medium the drive was found to hold, 0 unknown
  Section section_ = Section::kNone;
  MediumNumber medium_ = 0;
  bool stop_ = false;
};

}  // namespace

ResultCode CreateControlPath(std::string_view directory) {
  const std::string path(directory);
  ResultCode rc = kResultOk;
  size_t from = 0;
  for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', from)) {
    rc = MakeControlDirectory(path.substr(0, at));
    if (rc != kResultOk && rc != kResultExists) return rc;
    from = at + 1;
  }
  if (from < path.size()) return MakeControlDirectory(path);
  return rc;
}

RunResult RunRestore(BackupArchive& archive) {
  Restore(archive).Run();
  return RunResult::kDone;
}

}  // namespace zz
