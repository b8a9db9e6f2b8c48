// The walk over the control's partitions, which the count pass and the transfer pass of a
// backup and the scan run share: in each directory its files in name order, then (with
// subdirectories on) its subdirectories in name order, each completely. What a pass does
// with what it meets is its visitor's; the walk does the telegrams, the order and the
// selection, so every pass sees the same files in the same order and the archive's
// order is the list's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result_code.h"
#include "services/file_transfer.h"

namespace zz {

inline constexpr std::array<std::string_view, 3> kPartitions = {"SYS:", "PLC:", "QMX:"};

// A file as the listing gives it; `path` holds only for the call.
struct WalkedFile {
  std::string_view path;  // full control path: the directory, a backslash, the name
  uint32_t size = 0;
  uint32_t attributes = 0;
  TransferKind kind = TransferKind::kSkip;  // ClassifyFile for the run: how a backup takes it
};

enum class Visit { kGoOn = 0, kStop = 1 };

// What a pass does with the directories and files the walk meets. Only the files are
// required; a pass that needs nothing else leaves the rest alone.
class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;

  // `path`, now the control's current directory, is about to be listed.
  virtual void EnterDirectory(std::string_view /*path*/) {}
  // The listing of `path` failed with `code`, not by Escape. The walk then reports it
  // and stops; a pass that cannot do without the listing ends the run here instead.
  virtual void ListingFailed(std::string_view /*path*/, ResultCode /*code*/) {}
  // Every file neither a directory nor marked skipped, whatever its kind (kSkip and
  // kUnsupported included; BackupSaves tells the files a backup takes): kStop ends the
  // whole walk at once.
  virtual Visit VisitFile(const WalkedFile& file) = 0;
  // The files of `path` are done and its subdirectories follow (not with option D).
  virtual void SubdirectoriesFollow(std::string_view /*path*/) {}
  // A file or subdirectory whose name would split a list line: neither visited nor
  // entered.
  virtual void UnlistableFile(std::string_view /*path*/) {}
  virtual void UnlistableDirectory(std::string_view /*path*/) {}
};

enum class Walk { kDone = 0, kStopped = 1 };

// The partitions the count pass and the scan walk: with option F, M or O the partitions
// in turn ("SYS:" alone with O, "SYS:" and "PLC:" with M), else `ControlPath` alone.
std::vector<std::string> PartitionsToCount();

// The partitions the transfer pass walks: with F or M those of the option (O does not
// cut them short here), else `ControlPath` alone, which after the count pass holds the
// partition it walked last ("SYS:" with O).
std::vector<std::string> PartitionsToFetch();

// Walks `partitions` in turn, each made the `ControlPath` and checked first. kStopped
// when a visitor, Escape or a failed listing stopped it.
Walk WalkPartitions(const std::vector<std::string>& partitions, WalkVisitor& visitor);

// Walks `path`, the control's current directory, and everything below it.
Walk WalkDirectory(const std::string& path, WalkVisitor& visitor);

// The list's note in place of an entry whose name cannot stand in a list.
void NoteNameLeftOut();

}  // namespace zz
