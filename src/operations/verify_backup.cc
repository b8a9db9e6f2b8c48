/*
 * Compares the files a backup list names with those now on the control and reports what is gone,
 * changed or could not be compared. Verify::Run takes the listing, opens the archive and passes
 * the last line of each path to VerifyFile, which settles missing files and differing sizes from
 * the control's directory alone. The rest go to Compare, which finds the entry in the archive and
 * fetches the file into destination_ for the comparison. Files new on the control are looked for
 * after the archive is closed, and the counts gathered on the way end in the summary.
 */
#include "operations/verify_backup.h"

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "charset/ascii_case.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/console_operator.h"
#include "console/problem_report.h"
#include "console/status_display.h"
#include "link/telegram.h"
#include "operations/archive_entry_reader.h"
#include "operations/backup_listing.h"
#include "operations/check_texts.h"
#include "operations/comparing_fetch_destination.h"
#include "operations/control_connection.h"
#include "operations/list_in_step.h"
#include "operations/listed_archive.h"
#include "operations/operation_texts.h"
#include "operations/result_report.h"
#include "operations/verify_new_files.h"
#include "operations/verify_texts.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/binary_file_names.h"
#include "pcfiles/list_file.h"
#include "services/control_directory.h"
#include "services/control_file_fetch.h"
#include "services/control_file_send.h"
#include "services/file_system_telegrams.h"

namespace zz {

namespace {

// Bounds both the directory questions in WithLogin and the fetches in Compare.
constexpr int kTries = 3;
// SizeOf turns this code into a missing file: where the directory cannot be entered, its files
// count as gone.
constexpr ResultCode kResultCannotChangeDirectory = 47;

// The listing of the control directory the files come from now: the list holds the
// files of one directory together, so each directory is listed once.
class ControlListing {
 public:
  // 0 with `size`; 32 when the control has no such file (or no such directory); or
  // the failure of the change or the listing.
  ResultCode SizeOf(std::string_view path, uint32_t& size) {
    // "QMX:\SUB\B.H" splits into the directory "QMX:\SUB" and the name "B.H". A path without a
    // backslash names no directory to list and counts as missing.
    const size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos) return kResultFileMissing;
    const std::string directory(path.substr(0, slash));
    if (directory_ != directory) {
      // Reset before the read, so that after a failure the next question asks the control again
      // instead of searching an empty list.
      directory_.reset();
      files_.clear();
      const ResultCode read = Read(directory);
      if (read == kResultCannotChangeDirectory) return kResultFileMissing;
      if (read != kResultOk) return read;
    }
    const std::string_view name = path.substr(slash + 1);
    const ControlDirectoryEntry* found = nullptr;
    for (const ControlDirectoryEntry& entry : files_) {
      if (entry.name == name) {
        found = &entry;
        break;
      }
      // An exact match wins over one that differs in case, wherever it stands. With a.h listed
      // before A.H, a question for A.H first holds a.h and then replaces it; without an exact
      // match the first similar name stays.
      if (found == nullptr && EqualIgnoringAsciiCase(entry.name, name)) found = &entry;
    }
    if (found == nullptr) return kResultFileMissing;
    size = found->size;
    return kResultOk;
  }
  // The next question lists the directory afresh.
  void Forget() { directory_.reset(); }

 private:
  ResultCode Read(const std::string& directory) {
    if (const ResultCode changed = ChangeControlDirectory(directory); changed != kResultOk) {
      return changed;
    }
    ControlDirectoryList list;
    uint16_t count = 0;
    uint32_t total = 0;
    if (const ResultCode listed = ReadControlDirectory(list, count, total); listed != kResultOk) {
      return listed;
    }
    // Directories are dropped, so that one bearing a listed file's name does not pass for the
    // file.
    const uint32_t directoryMask = Program().directoryAttributeMask;
    for (const ControlDirectoryEntry& entry : list) {
      if ((entry.attributes & directoryMask) == 0) files_.push_back(entry);
    }
    directory_ = directory;
    return kResultOk;
  }

  // The directory whose files files_ holds, spelled as in the list; empty until a listing has gone
  // through. The comparison is exact, so another spelling of the same directory lists it again.
  std::optional<std::string> directory_;
  std::vector<ControlDirectoryEntry> files_;
};

// A listed file that is verified to its end adds to one of unchanged, changed, missing or
// notCompared; added counts paths the list does not have.
struct Counts {
  unsigned unchanged = 0;
  unsigned changed = 0;
  unsigned missing = 0;
  unsigned added = 0;
  unsigned notCompared = 0;
};

// An entry of the archive found for its file, standing at its start.
struct LocatedEntry {
  WantedPart part;
  uint32_t size = 0;
  uint16_t continued = 0;
  std::vector<ArchiveShape> seen;
};

// After kNotInArchive the run goes on with the next file; kAborted ends the whole run.
enum class Location { kFound, kNotInArchive, kAborted };

// Finds the start of `file` on the medium in the drive, or asks for the medium the
// list gives it.
Location Locate(BackupArchive& archive, const ListedBackupFile& file, LocatedEntry& entry) {
  entry = LocatedEntry{WantedPart{file.path, file.medium, file.endMedium, true}};
  // Finding the name is not enough: HoldsPart must also accept the entry as the wanted part before
  // the medium in the drive is used.
  if (archive.FindEntry(file.path, entry.size, entry.continued) == EntryLookup::kFound &&
      HoldsPart(archive, entry.part, entry.continued, entry.seen)) {
    entry.seen.push_back(*archive.CurrentShape());
    return Location::kFound;
  }
  // Without a medium number there is none to ask for. The archive stays open for the next file.
  if (file.medium == 0) return Location::kNotInArchive;
  archive.Close();
  if (!AskForMediumWithPart(archive, entry.part, entry.size, entry.continued, entry.seen)) {
    return Location::kAborted;
  }
  return Location::kFound;
}

// Whether the located entry is an HC01 stream; the archive is put back at its start.
bool EntryIsPacked(BackupArchive& archive, const LocatedEntry& entry) {
  if (entry.size < 4) return false;
  uint8_t head[4] = {};
  const bool packed = archive.Read(head, sizeof head) == sizeof head &&
                      std::memcmp(head, "HC01", 4) == 0;
  uint32_t size = 0;
  uint16_t continued = 0;
  // Looked up again only to move the read position; size and continued are thrown away. Without
  // this the comparison would start four bytes into the entry.
  archive.FindEntry(entry.part.path, size, continued);
  return packed;
}

// How the backup fetched a file and how its entry holds it: files the control keeps
// as they are travel as their bytes where the entry holds them so (kernel dump,
// logbooks), everything else as text, or packed into a packed archive.
struct Transfer {
  TransferKind kind = TransferKind::kText;
  EntryDecoding decoding = EntryDecoding::kCopy;
};

// The fetch has to match the way the entry was stored, or equal files would compare as different.
// In a plain archive the name alone decides between binary and text. In a packed one, a binary
// name may stand for either form, so the entry's first bytes decide.
Transfer TransferOf(BackupArchive& archive, const LocatedEntry& entry) {
  const bool binaryName = IsBinaryControlPath(entry.part.path);
  if (!archive.Packed()) return {binaryName ? TransferKind::kBinary : TransferKind::kText, EntryDecoding::kCopy};
  if (!binaryName) return {TransferKind::kPacked, EntryDecoding::kUnpack};
  return {EntryIsPacked(archive, entry) ? TransferKind::kPacked : TransferKind::kBinary,
          EntryDecoding::kUnpackIfPacked};
}

// Asked only about results that IsLinkFailure has accepted. These two are repeated without a new
// login.
bool IsCheckFailure(ResultCode result) {
  return result == kResultFetchIncomplete || result == kResultFetchPackedDamaged;
}

// Since this does not return, the kAborted case in Compare needs no break.
[[noreturn]] void Stop(std::string_view path) {
  Program().abortedFlag = true;
  FatalExit(kResultAborted, {}, path);
}

class Verify {
 public:
  explicit Verify(BackupArchive& archive) : archive_(archive) {}

  void Run() {
    ProgramState& program = Program();
    LoadListOrExit();
    listing_ = TakeBackupListing();
    DiscardReadList();
    ShowSourcePath(program.listFileName);
    OpenArchiveForReadingOrExit(archive_, DirectoryCheck::kNone);

    // A file added again later is listed again: its last line holds.
    std::map<std::string_view, const ListedBackupFile*> last;
    uint32_t total = 0;
    for (const ListedBackupFile& file : listing_.files) {
      last[file.path] = &file;
      total += file.size.value_or(0);
    }
    program.transferredSize = 0;
    program.progressTotalSize = total;
    ShowSize(total);
    ShowOperation(OperationLabel::kVerify);
    AppendProtocolLine(LinePiece(verify_texts::kVerifyFiles));
    for (const ListedBackupFile& file : listing_.files) {
      if (last[file.path] == &file) VerifyFile(file);
    }
    const bool packed = archive_.Packed();
    archive_.Close();
    ShowCurrentFile("");
    ReportNewFiles(packed);
    AppendSummary();
  }

 private:
  // Runs `ask` again after a link failure and a new login, as a backup does.
  ResultCode WithLogin(const std::function<ResultCode()>& ask, std::string_view path) {
    ResultCode result = kResultOk;
    // Any result other than a link failure, a missing file included, is returned at once. After a
    // third link failure the caller gets that result and counts the file as not compared.
    for (int attempt = 0; attempt < kTries; ++attempt) {
      result = ask();
      if (!IsLinkFailure(result)) break;
      control_.Forget();
      if (!Relogin()) FatalExit(result, {}, path);
    }
    return result;
  }

  // Moves the progress on by the listed size for files settled without a fetch.
  void Counted(uint32_t listedSize) {
    Program().transferredSize += listedSize;
    ShowProgress(Program().transferredSize);
  }

  void VerifyFile(const ListedBackupFile& file) {
    ShowCurrentFile(file.path);
    const uint32_t listedSize = file.size.value_or(0);
    uint32_t onControl = 0;
    const ResultCode listed =
        WithLogin([&] { return control_.SizeOf(file.path, onControl); }, file.path);
    if (listed == kResultFileMissing) {
      ReportProblem(ProblemKind::kError, verify_texts::MissingOnControl(), file.path);
      ++counts_.missing;
      return Counted(listedSize);
    }
    if (listed != kResultOk) {
      ReportResult(listed, file.path);
      ++counts_.notCompared;
      return Counted(listedSize);
    }
    // A list rebuilt from the archive gives stored sizes, and a kernel dump's gives 0.
    if (!listing_.reconstructed && listedSize != 0 && listedSize != onControl) {
      ReportProblem(ProblemKind::kError, verify_texts::ChangedSize(onControl, listedSize),
                    file.path);
      ++counts_.changed;
      return Counted(listedSize);
    }
    Compare(file, onControl);
  }

  void Compare(const ListedBackupFile& file, uint32_t onControl) {
    ResultCode result = kResultOk;
    bool repeated = false;
    for (int attempt = 0; attempt < kTries; ++attempt) {
      // Each attempt locates the entry anew, because the fetch before it may have read on in the
      // archive or moved to another medium.
      LocatedEntry entry;
      switch (Locate(archive_, file, entry)) {
        case Location::kFound: break;
        case Location::kAborted: Stop(file.path);
        case Location::kNotInArchive:
          ReportProblem(ProblemKind::kError, check_texts::NotInArchive(), file.path);
          ++counts_.notCompared;
          return Counted(file.size.value_or(0));
      }
      const Transfer transfer = TransferOf(archive_, entry);
      destination_.Prepare(ArchiveEntryReader(archive_, entry.part, entry.size, entry.continued, entry.seen),
                           transfer.decoding, transfer.kind);
      result = ReceiveControlFile(destination_, file.path, transfer.kind, onControl);
      // An abort by the user is checked ahead of the link failures, so that it ends the run and is
      // not retried.
      if (result == kResultAborted || result == kTelegramUserAbort) Stop(file.path);
      if (!IsLinkFailure(result)) break;
      if (IsCheckFailure(result)) {
        // A file that changes on the control right now is fetched at its new size.
        control_.Forget();
        uint32_t now = 0;
        if (WithLogin([&] { return control_.SizeOf(file.path, now); }, file.path) == kResultOk) {
          onControl = now;
        }
      } else {
        control_.Forget();
        if (!Relogin()) FatalExit(result, {}, file.path);
      }
      // Only attempts 0 and 1 announce a repeat; after attempt 2 the loop ends.
      if (attempt < kTries - 1) {
        ShowOperation(OperationLabel::kRepeat);
        repeated = true;
      }
    }
    if (repeated) ShowOperation(OperationLabel::kVerify);
    // Reached with the last attempt's result, either a failure that is not worth repeating or a
    // link failure that outlasted all three tries. The verdict is asked for only after a complete
    // fetch.
    if (result != kResultOk) {
      ReportResult(result, file.path);
      ++counts_.notCompared;
      return;
    }
    switch (destination_.Result()) {
      case ComparingFetchDestination::Verdict::kSame:
        AppendProtocolLine(LinePiece(file.path));
        ++counts_.unchanged;
        return;
      case ComparingFetchDestination::Verdict::kDiffers:
        ReportProblem(ProblemKind::kError, verify_texts::Changed(), file.path);
        ++counts_.changed;
        return;
      // The archive's side failed here, which says nothing about the control's file, so it counts
      // as not compared and not as changed.
      case ComparingFetchDestination::Verdict::kArchiveUnreadable:
        ReportProblem(ProblemKind::kError,
                      destination_.ArchiveProblem() == EntryCopy::kArchiveEnded
                          ? check_texts::DataCut()
                          : check_texts::PackedDamaged(),
                      file.path);
        ++counts_.notCompared;
        return;
    }
  }

  // What the backup's selection takes now that the list lacks.
  void ReportNewFiles(bool packed) {
    const std::optional<std::vector<std::string>> added = NewFilesOnControl(listing_, packed);
    // No value means that the selection could not be worked out, which differs from an empty list:
    // the warning tells the operator why the summary shows no new files.
    if (!added) {
      ReportProblem(ProblemKind::kWarning, verify_texts::SelectionUnknown());
      return;
    }
    for (const std::string& path : *added) {
      ReportProblem(ProblemKind::kError, verify_texts::NewOnControl(), path);
      ++counts_.added;
    }
  }

  // Reached only when the run gets to its end; a stop through FatalExit leaves no summary.
  void AppendSummary() const {
    AppendProtocolLine(LinePiece(verify_texts::kSummary));
    AppendProtocolLine(LinePiece(verify_texts::FilesUnchanged(counts_.unchanged)));
    AppendProtocolLine(LinePiece(verify_texts::FilesChanged(counts_.changed)));
    AppendProtocolLine(LinePiece(verify_texts::FilesMissing(counts_.missing)));
    AppendProtocolLine(LinePiece(verify_texts::FilesNew(counts_.added)));
    AppendProtocolLine(LinePiece(verify_texts::FilesNotCompared(counts_.notCompared)));
  }

  // Owned by the caller. Locate may close it and have it opened again on another medium in the
  // middle of the run.
  BackupArchive& archive_;
  BackupListing listing_;
  ControlListing control_;
  ComparingFetchDestination destination_;
  Counts counts_;
};

}  // namespace

// Differences found are results of the run and not failures of it, so kDone is returned however
// the counts stand.
RunResult VerifyBackup(BackupArchive& archive) {
  Verify(archive).Run();
  return RunResult::kDone;
}

}  // namespace zz
