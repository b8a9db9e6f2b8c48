/*
 * Repeats a backup's selection on the control and returns the paths it would take that the listing
 * lacks. The listing's source is first turned into program options, the partition walk then runs
 * under them, and a visitor compares each file it is shown with a set of the listed paths. The
 * options stay changed after the call.
 */
#include "operations/verify_new_files.h"

#include <set>
#include <string_view>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "console/status_display.h"
#include "link/keyboard_poll.h"
#include "operations/file_classification.h"
#include "operations/partition_walk.h"
#include "pcfiles/list_file_texts.h"

namespace zz {

namespace {

// Collects the files a backup takes that are not among `listed`.
class NewFileCollector final : public WalkVisitor {
 public:
  // Keeps only a reference, so the set must outlive the collector.
  explicit NewFileCollector(const std::set<std::string, std::less<>>& listed) : listed_(listed) {}

  void EnterDirectory(std::string_view path) override { ShowCurrentFile(path); }
  Visit VisitFile(const WalkedFile& file) override {
    // Noted here because the walk's result alone does not tell the caller that Escape ended it.
    if (EscapePressed()) {
      stopped_ = true;
      return Visit::kStop;
    }
    if (BackupSaves(file.kind) && !listed_.contains(file.path)) found_.emplace_back(file.path);
    return Visit::kGoOn;
  }

  bool Stopped() const { return stopped_; }
  std::vector<std::string> Found() && { return std::move(found_); }

 private:
  const std::set<std::string, std::less<>>& listed_;
  std::vector<std::string> found_;
  bool stopped_ = false;
};

// Sets the selection the list names; false when it names none a walk can repeat.
bool SelectAsListed(const std::string& source) {
  ProgramState& program = Program();
  // Cleared first so that no earlier selection mixes with the list's; they stay cleared when the
  // source is refused.
  program.options.fullBackup = program.options.machinePartitions = program.options.logbook = false;
  if (source == "FULL DISK") {
    program.options.fullBackup = true;
  } else if (source == "MACHINE PARTITIONS") {
    program.options.machinePartitions = true;
  } else if (source == "LOGBOOK") {
    program.options.logbook = true;
  } else if (source.size() >= 4 && source[3] == ':' &&
             (source.starts_with("QMX") || source.starts_with("PLC") || source.starts_with("SYS"))) {
    // The length is tested before source[3] is read: QMX:\A passes, a bare QMX is refused below.
    program.controlPath = source;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> NewFilesOnControl(const BackupListing& listing,
                                                           bool packed) {
  if (!SelectAsListed(listing.source)) return std::nullopt;
  Program().options.compress = packed;
  std::set<std::string, std::less<>> listed;
  for (const ListedBackupFile& file : listing.files) listed.insert(file.path);
  NewFileCollector collector(listed);
  const Walk walk = WalkPartitions(PartitionsToCount(), collector);
  ShowCurrentFile("");
  // Escape is known from the collector, a stop signal from abortedFlag; neither may pass a
  // half-walked list off as the whole one.
  if (walk != Walk::kDone && (collector.Stopped() || Program().abortedFlag)) {
    FatalExit(kResultAborted, {});
  }
  return std::move(collector).Found();
}

}  // namespace zz
