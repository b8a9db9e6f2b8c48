// The program: one run from the command line to the exit code. It runs the mode that the
// command line selected, from the connection to the normal exit, and gives the two
// exits the frame's part: what the fatal stop does before it ends the run, and the final
// message of every finished run.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "console/console_texts.h"
#include "console/problem_report.h"
#include "console/prompts.h"
#include "console/status_display.h"
#include "frame/command_line.h"
#include "link/block_link.h"
#include "link/serial_port.h"
#include "operations/add_files.h"
#include "operations/backup.h"
#include "operations/backup_end.h"
#include "operations/check_archive.h"
#include "operations/check_texts.h"
#include "operations/control_connection.h"
#include "operations/extract.h"
#include "operations/list_in_step.h"
#include "operations/operation_texts.h"
#include "operations/partition_scan.h"
#include "operations/reconstruct.h"
#include "operations/restore.h"
#include "operations/result_report.h"
#include "operations/tilt.h"
#include "operations/verify_backup.h"
#include "operations/verify_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/disk_space.h"
#include "pcfiles/file_extension.h"
#include "pcfiles/list_file.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/protocol_file.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/host_pc.h"
#include "services/login_telegrams.h"

namespace zz {

namespace {

// Texts of the program frame.
namespace frame_texts {

// Shared with the restore, which ends with it too.
inline const std::string& Aborted() { return operation_texts::Aborted(); }
inline const std::string& NotEnoughSpace() {  // a printf format with the kByte shortfall
  static const std::string text =
      Cp437("Nicht genügend Speicherkapazität (ca. %lu kByte freimachen!)");
  return text;
}

}  // namespace frame_texts

bool WorksOnPcFilesOnly(RunMode mode) {
  return mode == RunMode::kAdd || mode == RunMode::kExtract || mode == RunMode::kReconstruct ||
         mode == RunMode::kTilt || mode == RunMode::kCheck;
}

// Runs the driver of an offline mode; returns its result.
RunResult RunOfflineDriver(ProgramState& program, BackupArchive& archive) {
  switch (program.runMode) {
    case RunMode::kAdd:
      AppendProtocolLine(list_file::kAddHeader);
      AppendProtocolLine(LinePiece(list_file::kAddListFile));
      AppendProtocolLine(LinePiece(program.fileArgument));
      AppendProtocolLine(LinePiece(list_file::kAddFiles));
      RunAddFiles(archive);
      return RunResult::kDone;  // the add run always writes its .ERR
    case RunMode::kExtract:
      AppendProtocolLine(list_file::kExtractHeader);
      AppendProtocolLine(LinePiece(list_file::kExtractFile));
      ShowOperation(OperationLabel::kExtract);
      ShowCurrentFile(program.fileArgument);
      return ExtractFile(archive);
    case RunMode::kCheck:
      AppendProtocolLine(check_texts::kHeader);
      AppendProtocolLine(LinePiece(check_texts::kCheckFiles));
      ShowOperation(OperationLabel::kCheck);
      return CheckArchive();
    case RunMode::kReconstruct:
      ShowOperation(OperationLabel::kReconstruct);
      AppendProtocolLine(list_file::kListFileHeader);
      return ReconstructList(archive);
    default:
      ShowOperation(OperationLabel::kTilt);
      return TiltFile(archive);
  }
}

// An existing archive is overwritten only when the operator agrees; a refusal logs
// out and ends the run without a protocol.
void ConfirmOverwrite(const ProgramState& program) {
  if (!dos::Files().Exists(program.backupFileName) ||
      AskOverwrite() == OverwriteAnswer::kOverwrite) {
    return;
  }
  if (!program.WindowMode()) WriteText(frame_texts::Aborted() + "\n");
  Disconnect();
  EndRefusedRun();
}

// Floppies, and the media directories of a run started from DISK1, are marked as the
// first medium, so that the restore and the extract know where each file lies; any
// other drive must have room for the estimated archive.
void PrepareTarget(ProgramState& program) {
  const int drive = dos::DriveOfPath(program.backupFileName);
  if (dos::IsFloppyDrive(drive) || program.options.disk1Directory) {
    AppendProtocolLine(LinePiece(list_file::kMedium));
    AppendProtocolLine(LinePiece(list_file::MediumLine(1)));
    return;
  }
  int32_t difference = 0;
  if (CheckDiskSpace(drive, program.targetSize, difference, program.backupFileName) !=
      SpaceCheck::kEnough) {
    const unsigned long shortfall = (0u - static_cast<uint32_t>(difference)) / 1024;
    FatalExit(0, Format(frame_texts::NotEnoughSpace().c_str(), shortfall));
  }
}

RunResult RunFullBackup(ProgramState& program, BackupArchive& archive) {
  ConfirmOverwrite(program);
  if (ScanPartitions(true) != RunResult::kDone) return RunResult::kFailed;
  ShowCurrentFile("");
  PrepareTarget(program);
  ShowOperation(OperationLabel::kTransfer);
  AppendProtocolLine(LinePiece(list_file::kBackupList));
  program.transferredSize = 0;
  program.progressTotalSize = program.scanTotalSize;
  if (RunBackupPass(archive) != RunResult::kDone) return RunResult::kFailed;
  ShowSize(program.progressTotalSize);
  SetFinalTargetSize(program.progressTotalSize);
  return RunResult::kDone;
}

RunResult RunListBackup(ProgramState& program, BackupArchive& archive) {
  ConfirmOverwrite(program);
  const bool kernelDump = program.runMode == RunMode::kKernelDump;
  if (!kernelDump) {
    const std::string& scanFile =
        program.scanFileName.empty() ? program.listFileName : program.scanFileName;
    // A file only partly loaded for lack of memory is used as far as it came.
    if (LoadListFile(scanFile) == ListLoad::kCannotOpen) {
      FatalExit(0, operation_texts::ScanFileMissing(scanFile));
    }
  }
  program.progressTotalSize = 0;
  return BackupFromScanList(archive, kernelDump);
}

RunResult RunOnlineDriver(ProgramState& program, BackupArchive& archive) {
  switch (program.runMode) {
    case RunMode::kBackup:
      return RunFullBackup(program, archive);
    case RunMode::kScan:
      return ScanPartitions(false);
    case RunMode::kScanListBackup:
    case RunMode::kKernelDump:
      return RunListBackup(program, archive);
    case RunMode::kVerify:
      AppendProtocolLine(verify_texts::kHeader);
      CheckControlPath();
      return VerifyBackup(archive);
    default:
      AppendProtocolLine(list_file::kRestoreHeader);
      CheckControlPath();
      return RunRestore(archive);
  }
}

void AppendTransferStatistics() {
  const TransferStatistics statistics = LinkGetStatistics();
  AppendProtocolLine(LinePiece(list_file::kTransferStatistics));
  AppendProtocolLine(LinePiece(list_file::OverrunLine(statistics.overruns)));
  AppendProtocolLine(LinePiece(list_file::BlockRetryLine(statistics.blockRetries)));
}

bool IsBackupMode(RunMode mode) {
  return mode == RunMode::kBackup || mode == RunMode::kScanListBackup ||
         mode == RunMode::kKernelDump;
}

void WriteProtocol(const ProgramState& program) {
  if (program.options.noProtocol) return;
  // A rebuilt list names the archive it was read from.
  if (program.runMode == RunMode::kReconstruct) {
    if (std::optional<std::string> mark = ArchiveMarkPiece(program.backupFileName)) {
      AppendProtocolLine(*mark);
    }
  }
  ShowOperation(OperationLabel::kProtocol);
  if (program.runMode == RunMode::kTilt) {
    CloseListDirect();
  } else {
    WriteProtocolFile(program.backupFileName, program.runMode, TheConsoleOperator());
  }
}

// The exit code of a run that ended normally: a backup that did not replace the old
// one, or whose switch failed, did not do what was asked.
int NormalExitCode(BackupEnding ending) { return ending == BackupEnding::kDone ? 0 : 2; }

// A reconstruction that failed keeps the list it would have replaced: a good list is
// worth more than an error file, and the errors are on the screen.
bool KeepsTheList(const ProgramState& program) {
  return program.runMode == RunMode::kReconstruct &&
         dos::Files().Exists(ReplaceExtension(program.backupFileName, ".LST"));
}

// `archive`: the run's, once it is made.
void BeforeFatalExit(BackupArchive* archive, ResultCode code, std::string_view text,
                     std::string_view fileName) {
  ProgramState& program = Program();
  if (code != 0) {
    ReportResult(code, fileName);
    if (code == kResultAborted) program.abortedFlag = true;
  } else if (!text.empty()) {
    ReportProblem(ProblemKind::kError, text, fileName);
  }
  // A control that does not answer would only make the logout wait for nothing.
  if (!WorksOnPcFilesOnly(program.runMode)) {
    if (code != kResultNoAnswer) Logout("");
    LinkClose();
  }
  if (IsBackupMode(program.runMode)) {
    if (archive != nullptr) {
      EndStoppedBackup(*archive);
    } else {
      BackupArchive none(TheConsoleOperator());
      EndStoppedBackup(none);
    }
  } else if (!program.options.noProtocol && program.runMode != RunMode::kTilt &&
             !KeepsTheList(program)) {
    ShowOperation(OperationLabel::kProtocol);
    WriteProtocolFile(program.backupFileName, program.runMode, TheConsoleOperator());
  }
  if (archive != nullptr) archive->Close();
}

void BeforeFinish() { ShowFinalMessage(Program().options.noProtocol); }

void InstallExitSteps(BackupArchive* archive) {
  SetExitHandlers({[archive](ResultCode code, std::string_view text, std::string_view fileName) {
                     BeforeFatalExit(archive, code, text, fileName);
                   },
                   BeforeFinish});
}

// The run's archive, made before its driver runs and handed to it: the fatal stop
// closes it, and the protocol's medium prompt names the medium it is on.
class RunArchive {
 public:
  RunArchive() : archive_(TheConsoleOperator()) {
    InstallExitSteps(&archive_);
    SetProtocolMediumSource([this] {
      MediumNumber number = 1;
      archive_.TakeMediumChange(number);
      return unsigned{number};
    });
  }
  ~RunArchive() {
    SetProtocolMediumSource({});
    InstallExitSteps(nullptr);
  }
  RunArchive(const RunArchive&) = delete;
  RunArchive& operator=(const RunArchive&) = delete;

  BackupArchive& Get() { return archive_; }

 private:
  BackupArchive archive_;
};

// Runs the mode that the command line selected and ends through `FinishAndExit`.
[[noreturn]] void RunSelectedMode() {
  ProgramState& program = Program();
  RunArchive runArchive;
  BackupArchive& archive = runArchive.Get();
  if (WorksOnPcFilesOnly(program.runMode)) {
    if (RunOfflineDriver(program, archive) == RunResult::kDone) WriteProtocol(program);
    FinishAndExit(0);
  }

  // The PC with its COM ports on the host's connections, for as long as the run
  // talks to the control; leaving the scope (every exit unwinds) closes them.
  pc::HostPc hostPc({ComNumberOfPortName(program.link.portName), program.link.irqNumber});
  if (IsBackupMode(program.runMode)) NoteBackupTarget();
  LinkClearStatistics();
  ShowOperation(OperationLabel::kConnecting);
  Connect();
  const RunResult result = RunOnlineDriver(program, archive);
  BackupEnding ending = BackupEnding::kDone;
  if (result == RunResult::kDone) {
    AppendTransferStatistics();
    if (IsBackupMode(program.runMode)) {
      ending = EndBackupRun(archive);
    } else {
      WriteProtocol(program);
    }
  }
  Disconnect();
  FinishAndExit(NormalExitCode(ending));
}


// Started from DISK1, the media are the directories beside the program's: the run works
// on the drive that holds them, in the medium directory the operator stands in (the
// last one, which holds the list, for a restore), else in DISK1. So an archive named
// without a drive lies on the media, and their room is what counts.
void EnterMediumDrive(const ProgramState& program) {
  if (!program.options.disk1Directory) return;
  dos::FileSystem& files = dos::Files();
  const std::string& directory = program.programDirectory;
  const int drive = dos::DriveOfPath(directory);
  const std::string here = files.DosFormOfHostDirectory(files.HostPath(files.CurrentDirectory()));
  const std::string media = directory.substr(0, directory.size() - 6);  // without "DISK1\"
  if (drive != files.CurrentDrive() && !files.ChangeDrive(drive)) return;
  files.ChangeDirectory(here.starts_with(media) ? here : directory);
}

// Runs the program and returns its exit code; every exit path unwinds to here.
int RunProgram(int argc, char** argv) {
  // The host's convention beside the usage rules, for which any other first argument
  // beginning with "-" asks for help.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("zizezaz %s\n", ZZ_VERSION);
    return 0;
  }
  try {
    InstallExitSteps(nullptr);
    ParseCommandLine(argc, argv);
    EnterMediumDrive(Program());
    OpenConsole();
    RunSelectedMode();
  } catch (const ProgramExit& exit) {
    const ProgramState& program = Program();
    return ExitStatus(exit, ExitStatusStyleFromSetting(std::getenv("ZIZEZAZ_EXIT_STATUS")),
                      program.errorCount, program.abortedFlag);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zizezaz: internal error: %s\n", error.what());
    return 2;
  }
  return 0;
}

}  // namespace

}  // namespace zz

int main(int argc, char** argv) { return zz::RunProgram(argc, argv); }
