// Which files a run saves and how they travel. Path tests are case-sensitive; a path
// "begins with" a directory also for everything below it.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/program_state.h"
#include "services/file_transfer.h"

namespace zz {

// By the run mode, the options and the control's feature flags:
//   kernel dump: binary, if the control has binary transfers;
//   restore: packed from a packed archive (`packedArchive`), .CYC files binary, the rest
//   text;
//   backup and scan: of "SYS:" only its system files (option U: the alternative set and
//   its subdirectories; option $: all; option O: the two logbook files), then packed on
//   a control that packs when compression is on, else text, with .CYC files binary
//   and other "SYS:" files that are no .SYS files not saved.
TransferKind ClassifyFile(std::string_view path, RunMode runMode, bool packedArchive = false);

// Whether a file of `kind` travels (as text, binary or packed): the files a backup saves
// and counts, where skipped and unsupported ones are not.
bool BackupSaves(TransferKind kind);

// Whether the restore sends the control command before `path`: "SYS:\TIMES.SYS" to a
// control with packed transfers.
bool NeedsCommandBeforeRestore(std::string_view path);

// The control packs and compression is on: the archive of a backup is packed.
bool BackupIsPacked();

// What a file of `size` bytes adds to the archive estimate.
uint32_t ArchiveEstimate(TransferKind kind, uint32_t size);

}  // namespace zz
