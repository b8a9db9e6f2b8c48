/*
 * Works out what a disk could hold if power failed at a given point in a recorded list of
 * operations. DurableAt finds the sync that secures each change, CrashStatesAt chooses which
 * unsecured changes survive, and Build replays the surviving ones in order on a copy of the
 * initial image. BuildCrashStates does this for each point and drops repeated results, while
 * DescribeState renders one state as text. Operations are referred to by index throughout, so a
 * state makes sense only with the list it was built from.
 */
#include "platform/dos/testing/crash_states.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>

namespace zz::dos {

namespace {

using Kind = DiskOperation::Kind;

bool IsData(const DiskOperation& op) { return op.kind == Kind::kWrite || op.kind == Kind::kTruncate; }

// The index of the first sync after `index` that makes operation `index` durable;
// `operations.size()` when none does.
std::vector<size_t> DurableAt(const std::vector<DiskOperation>& operations) {
  std::vector<size_t> at(operations.size(), operations.size());
  for (size_t i = 0; i < operations.size(); ++i) {
    const DiskOperation& op = operations[i];
    if (!op.ChangesDisk()) continue;
    for (size_t j = i + 1; j < operations.size(); ++j) {
      const DiskOperation& sync = operations[j];
      // Data needs a sync of its own file, a name change a sync of its directory; neither secures
      // the other. A write to file 3 at index 0 followed by an fsync of file 3 at index 2 gives
      // at[0] = 2.
      const bool covers = IsData(op) ? sync.kind == Kind::kSyncFile && sync.file == op.file
                                     : sync.kind == Kind::kSyncDirectory &&
                                           sync.directory == op.directory;
      if (covers) {
        at[i] = j;
        break;
      }
    }
  }
  return at;
}

void Apply(const DiskOperation& op, DiskImage& disk) {
  switch (op.kind) {
    case Kind::kNames:
      for (const auto& [name, file] : op.names) {
        if (file) {
          disk.names[name] = *file;
        } else {
          disk.names.erase(name);
        }
      }
      break;
    case Kind::kWrite: {
      std::string& bytes = disk.contents[op.file];
      // A write past the end fills the gap with zero bytes: 3 bytes at offset 6 of a 4-byte file
      // make it 9 long, with bytes 4 and 5 zero. After this, the replace below stays within the
      // string.
      if (bytes.size() < op.offset + op.bytes.size()) bytes.resize(op.offset + op.bytes.size());
      bytes.replace(op.offset, op.bytes.size(), op.bytes);
      break;
    }
    case Kind::kTruncate:
      // For a truncation `offset` is the new length; a longer one extends the file with zero
      // bytes.
      disk.contents[op.file].resize(op.offset);
      break;
    default:
      break;
  }
}

// Whether two name operations touch a common name or file.
bool Overlap(const DiskOperation& a, const DiskOperation& b) {
  for (const auto& [nameA, fileA] : a.names) {
    for (const auto& [nameB, fileB] : b.names) {
      // A shared file counts as well as a shared name, since a file's second name depends on the
      // operation that first named it. A removal carries no file and can match only by name.
      if (nameA == nameB || (fileA && fileB && *fileA == *fileB)) return true;
    }
  }
  return false;
}

// `keep(i)` decides for each pending operation before `point`; a name operation whose
// earlier pending dependency was dropped is dropped too.
CrashState Build(const DiskImage& initial, const std::vector<DiskOperation>& operations,
                 const std::vector<size_t>& durableAt, size_t point, std::string choice,
                 const std::function<bool(size_t)>& keep) {
  CrashState state;
  state.point = point;
  state.choice = std::move(choice);
  DiskImage disk = initial;
  std::vector<size_t> droppedNames;
  for (size_t i = 0; i < point; ++i) {
    const DiskOperation& op = operations[i];
    if (op.kind == Kind::kReport) state.reported = true;
    if (!op.ChangesDisk()) continue;
    // Operations 0 to point - 1 have run, so a sync counts only when its index is below `point`.
    // With the sync at index 4, the change may be lost at point 4 but is secured at point 5.
    // `keep` is asked only about unsecured changes.
    bool kept = durableAt[i] < point || keep(i);
    if (kept && op.kind == Kind::kNames) {
      kept = std::none_of(droppedNames.begin(), droppedNames.end(),
                          [&](size_t j) { return Overlap(operations[j], op); });
    }
    if (kept) {
      Apply(op, disk);
    } else {
      state.droppedOperations.push_back(i);
      // Recording each dropped name operation carries the loss along a chain: if creating "tmp" is
      // dropped, so is its rename to "a", and then whatever touches "a".
      if (op.kind == Kind::kNames) droppedNames.push_back(i);
    }
  }
  state.files = disk.Files();
  return state;
}

}  // namespace

std::map<std::string, std::string> DiskImage::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& [name, file] : names) {
    auto content = contents.find(file);
    // A name can survive while the data of its file is lost; such a file shows as empty.
    files[name] = content != contents.end() ? content->second : std::string();
  }
  return files;
}

std::string Describe(const DiskOperation& op) {
  const std::string file = "file " + std::to_string(op.file);
  switch (op.kind) {
    case Kind::kNames: {
      std::string text = "names:";
      for (const auto& [name, target] : op.names) {
        text += " " + name + (target ? " -> file " + std::to_string(*target) : " gone");
      }
      return text;
    }
    case Kind::kWrite:
      return "write " + std::to_string(op.bytes.size()) + " bytes at " + std::to_string(op.offset) +
             " of " + file;
    case Kind::kTruncate:
      return "truncate " + file + " to " + std::to_string(op.offset);
    case Kind::kSyncFile:
      return "fsync " + file;
    case Kind::kSyncDirectory:
      return "fsync directory '" + op.directory + "'";
    case Kind::kReport:
      return "the run reports success";
  }
  return "?";
}

std::vector<CrashState> CrashStatesAt(const DiskImage& initial,
                                      const std::vector<DiskOperation>& operations, size_t point,
                                      const CrashStateOptions& options) {
  const std::vector<size_t> durableAt = DurableAt(operations);
  auto isNames = [&](size_t i) { return operations[i].kind == Kind::kNames; };
  std::vector<CrashState> states;
  auto build = [&](std::string choice, const std::function<bool(size_t)>& keep) {
    states.push_back(Build(initial, operations, durableAt, point, std::move(choice), keep));
  };
  std::vector<size_t> pending;
  for (size_t i = 0; i < point; ++i) {
    // The changes that have run but are not yet secured: the only ones whose fate is open at this
    // point.
    if (operations[i].ChangesDisk() && durableAt[i] >= point) pending.push_back(i);
  }
  if (pending.size() <= options.everyChoiceUpTo) {
    // Each bit of `kept` stands for one pending operation. Three of them give 8 states, and choice
    // 5, binary 101, keeps the first and third. With none pending there is one state. The shift
    // needs fewer than 64 pending operations, so `everyChoiceUpTo` must stay below that.
    for (uint64_t kept = 0; kept < (uint64_t{1} << pending.size()); ++kept) {
      build("choice " + std::to_string(kept) + " of the pending operations", [&](size_t i) {
        // The search always succeeds, because Build calls this only for operations in `pending`.
        const size_t bit = std::find(pending.begin(), pending.end(), i) - pending.begin();
        return (kept >> bit & 1) != 0;
      });
    }
    return states;
  }
  // Too many combinations to try them all: the four extremes come first, then random samples.
  build("every pending operation kept", [](size_t) { return true; });
  build("no pending operation kept", [](size_t) { return false; });
  build("pending names kept, data dropped", isNames);
  build("pending data kept, names dropped", [&](size_t i) { return !isNames(i); });
  // Seeded from the point as well as the options, so one point gives the same choices whether it
  // is built alone or among all the others.
  std::mt19937 random(options.seed * 7919u + static_cast<uint32_t>(point));
  for (int n = 0; n < options.randomChoicesPerPoint; ++n) {
    std::vector<bool> coin(point);
    for (size_t i = 0; i < point; ++i) coin[i] = (random() & 1) != 0;
    build("random choice " + std::to_string(n + 1), [&](size_t i) { return static_cast<bool>(coin[i]); });
  }
  return states;
}

std::vector<CrashState> BuildCrashStates(const DiskImage& initial,
                                         const std::vector<DiskOperation>& operations,
                                         const CrashStateOptions& options) {
  std::vector<CrashState> states;
  // The report flag is part of the key: the same files before and after the success report are
  // separate cases, as only the latter follow a promise to the user.
  std::set<std::pair<bool, std::map<std::string, std::string>>> seen;
  // Both ends count: point 0 is a loss before anything ran, and the last point a loss after
  // everything did.
  for (size_t point = 0; point <= operations.size(); ++point) {
    for (CrashState& state : CrashStatesAt(initial, operations, point, options)) {
      // emplace copies the flag and files, so the state can still be moved afterwards. Of equal
      // states the first is kept, with the earliest point.
      if (seen.emplace(state.reported, state.files).second) states.push_back(std::move(state));
    }
  }
  return states;
}

std::string DescribeState(const CrashState& state, const std::vector<DiskOperation>& operations) {
  // Must be the list the state was built from; otherwise the dropped indices and marks refer to
  // other operations.
  const std::vector<size_t> durableAt = DurableAt(operations);
  std::string text = "power lost after operation " + std::to_string(state.point) + " (" +
                     state.choice + (state.reported ? ", after the success report" : "") + "):\n";
  for (size_t i = 0; i < state.point; ++i) {
    const DiskOperation& op = operations[i];
    const char* mark = "  ";
    if (op.ChangesDisk()) {
      const bool dropped = std::find(state.droppedOperations.begin(), state.droppedOperations.end(),
                                     i) != state.droppedOperations.end();
      // A change found in the dropped list is marked so before durability is considered; "+" is
      // left for an unsecured change that survived.
      mark = dropped ? "- " : durableAt[i] < state.point ? "= " : "+ ";
    }
    text += "  " + std::string(mark) + std::to_string(i) + " " + Describe(op) + "  [" + op.call +
            "]\n";
  }
  text += "  (= durable, + kept, - dropped)\n";
  return text;
}

}  // namespace zz::dos
