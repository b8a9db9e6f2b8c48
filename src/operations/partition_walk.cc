#include "operations/partition_walk.h"

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "link/telegram.h"
#include "operations/control_connection.h"
#include "operations/file_classification.h"
#include "operations/result_report.h"
#include "pcfiles/list_file_texts.h"
#include "services/control_directory.h"
#include "services/file_system_telegrams.h"

namespace zz {

namespace {

constexpr int kListingTries = 3;

bool Selected(uint32_t attributes, uint32_t mask) { return (attributes & mask) != 0; }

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

Walk VisitFiles(const std::string& path, const ControlDirectoryList& list,
                WalkVisitor& visitor) {
  const ProgramState& program = Program();
  for (const ControlDirectoryEntry& entry : list) {
    if (Selected(entry.attributes, program.directoryAttributeMask) ||
        Selected(entry.attributes, program.skipAttributeMask)) {
      continue;
    }
    const std::string file = path + "\\" + entry.name;
    // A name with a line break would split its list line, and the pieces could read
    // back as a section a restore obeys ("[ACTION]").
    if (!list_file::IsListablePath(file)) {
      visitor.UnlistableFile(file);
      continue;
    }
    const WalkedFile walked{file, entry.size, entry.attributes,
                            ClassifyFile(file, program.runMode)};
    if (visitor.VisitFile(walked) != Visit::kGoOn) return Walk::kStopped;
  }
  return Walk::kDone;
}

// Walks the subdirectories of `path` listed in `list`. A subdirectory the control does
// not let the walk into is reported and left out; a failed change back is reported and
// the walk goes on.
Walk WalkSubdirectories(const std::string& path, const ControlDirectoryList& list,
                        WalkVisitor& visitor) {
  const ProgramState& program = Program();
  visitor.SubdirectoriesFollow(path);
  const bool systemPartition = path.starts_with("SYS");
  for (const ControlDirectoryEntry& entry : list) {
    if (!Selected(entry.attributes, program.directoryAttributeMask)) continue;
    if (entry.name.starts_with(".")) continue;
    if (systemPartition && !program.options.altSystemFiles) continue;
    const std::string subdirectory = path + (path.ends_with("\\") ? "" : "\\") + entry.name;
    if (!list_file::IsListablePath(subdirectory)) {
      visitor.UnlistableDirectory(subdirectory);
      continue;
    }
    ResultCode result = ChangeControlDirectory(subdirectory);
    if (result != kResultOk) {
      ReportResult(result, subdirectory);
    } else if (WalkDirectory(subdirectory, visitor) != Walk::kDone) {
      return Walk::kStopped;
    }
    result = ChangeControlDirectory(path);
    if (result != kResultOk) ReportResult(result, subdirectory);
  }
  return Walk::kDone;
}

}  // namespace

Walk WalkDirectory(const std::string& path, WalkVisitor& visitor) {
  ProgramState& program = Program();
  visitor.EnterDirectory(path);
  ControlDirectoryList list;
  const ResultCode listed = ListDirectory(path, list);
  if (listed != kResultOk) {
    const bool escaped = listed == kResultAborted || listed == kTelegramUserAbort;
    if (!escaped) visitor.ListingFailed(path, listed);
    if (listed == kResultAborted) program.abortedFlag = true;
    ReportResult(listed, path);
    return Walk::kStopped;
  }
  if (VisitFiles(path, list, visitor) != Walk::kDone) return Walk::kStopped;
  if (!program.options.subdirectories) return Walk::kDone;
  return WalkSubdirectories(path, list, visitor);
}

std::vector<std::string> PartitionsToCount() {
  const ProgramState& program = Program();
  if (program.options.logbook) return {std::string(kPartitions[0])};
  return PartitionsToFetch();
}

std::vector<std::string> PartitionsToFetch() {
  const ProgramState& program = Program();
  if (program.options.machinePartitions) {
    return {std::string(kPartitions[0]), std::string(kPartitions[1])};
  }
  if (program.options.fullBackup) return {kPartitions.begin(), kPartitions.end()};
  return {program.controlPath};
}

Walk WalkPartitions(const std::vector<std::string>& partitions, WalkVisitor& visitor) {
  ProgramState& program = Program();
  for (const std::string& partition : partitions) {
    program.controlPath = partition;
    CheckControlPath();
    if (WalkDirectory(program.controlPath, visitor) != Walk::kDone) return Walk::kStopped;
  }
  return Walk::kDone;
}

void NoteNameLeftOut() { AppendProtocolLine(LinePiece(list_file::kCommentNameLeftOut)); }

}  // namespace zz
