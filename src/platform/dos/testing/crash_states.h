// The disk states a power loss can leave behind a run, built from the operations that
// reached the host's files during the run (see `RecordingFileSystem`).
//
// The model is the strict one a portable program must assume: a write or a truncation
// is durable only once an fsync of that file follows it; a create, rename or unlink only
// once an fsync of its directory follows it. Anything not yet durable may or may not be
// on the disk after the loss, independently of everything else, except that a name
// operation that depends on an earlier one (the same name, the same file) is not kept
// without it: a rename is not kept without the create of the name it renames.
//
// At every point of the run (after each operation) the builder makes every choice of
// pending operations to keep while there are few of them, and else the states where
// every pending operation is kept, none is, only the name operations are, only the data
// operations are, and a few seeded random choices; identical states are made once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zz::dos {

// A file as the disk knows it, whatever names it goes by.
using FileNumber = uint64_t;

// What a disk holds: names (relative paths with '/', under one root) and file contents.
struct DiskImage {
  std::map<std::string, FileNumber> names;
  std::map<FileNumber, std::string> contents;

  // Each name with its file's bytes.
  std::map<std::string, std::string> Files() const;
};

struct DiskOperation {
  enum class Kind {
    kNames,          // `names` change at once (a rename is one step), all in `directory`
    kWrite,          // `bytes` at `offset` of `file`; the file grows as needed
    kTruncate,       // `file` ends at `offset`
    kSyncFile,       // fsync of `file`
    kSyncDirectory,  // fsync of `directory`
    kReport,         // the run told the user it succeeded
  };
  Kind kind = Kind::kNames;
  std::string directory;  // "" for the root
  // A name and the file it now stands for; none: the name is gone.
  std::vector<std::pair<std::string, std::optional<FileNumber>>> names;
  FileNumber file = 0;
  uint64_t offset = 0;
  std::string bytes;
  std::string call;  // the call that made it, for messages

  bool ChangesDisk() const {
    return kind == Kind::kNames || kind == Kind::kWrite || kind == Kind::kTruncate;
  }
};

// One line per operation, for a message on a failed state.
std::string Describe(const DiskOperation& operation);

struct CrashState {
  size_t point = 0;     // the operations before this index had been issued
  std::string choice;   // which pending operations were kept
  bool reported = false;  // the run had said it succeeded
  std::map<std::string, std::string> files;
  std::vector<size_t> droppedOperations;  // pending ones that did not reach the disk
};

struct CrashStateOptions {
  size_t everyChoiceUpTo = 6;  // pending operations
  int randomChoicesPerPoint = 8;
  uint32_t seed = 1;
};

// The states a power loss right before operation `point` can leave, not deduplicated.
std::vector<CrashState> CrashStatesAt(const DiskImage& initial,
                                      const std::vector<DiskOperation>& operations, size_t point,
                                      const CrashStateOptions& options = {});

// Every distinct state (by `reported` and `files`) of every point, in order of point.
std::vector<CrashState> BuildCrashStates(const DiskImage& initial,
                                         const std::vector<DiskOperation>& operations,
                                         const CrashStateOptions& options = {});

// The operations up to `state.point`, each marked kept, durable or dropped.
std::string DescribeState(const CrashState& state, const std::vector<DiskOperation>& operations);

}  // namespace zz::dos
