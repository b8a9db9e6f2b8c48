// Writing the run's protocol (the ProtocolList) as the .LST or .ERR file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "pcfiles/archive_operator.h"

namespace zz {

// Writes the collected protocol and empties the ProtocolList, whatever happens.
// The restore, add and extract runs append to the error log (`Program().errorLogName` with the
// default extension ".ERR", else `baseName` with ".ERR"); the others replace `baseName` with
// ".LST". While the drive of `baseName` has less room than the protocol, the operator is
// asked (through `archiveOperator`) for a medium; an abort there, a file that cannot be opened, or a write that
// fails (the file then ends where it failed) ends the program with a "Fatal: ..." line
// and exit code 3: a protocol cut short by a full disk is no protocol written. The
// header piece is written only into an empty file.
void WriteProtocolFile(std::string_view baseName, RunMode runMode,
                       ArchiveOperator& archiveOperator);

// A list (.LST) is written beside the old one and renamed over it once whole, unless the
// old one is a link or the drive lacks room for both.

// Appends the protocol to the error log `fileName` (the header only into an empty file),
// as WriteProtocolFile does for the error logs.
void AppendProtocolFile(std::string_view fileName, RunMode runMode,
                        ArchiveOperator& archiveOperator);

// Writes the list of `runMode` under ListPartName of its name, synced, for the caller to
// put in force together with its archive; false (and nothing left) when it could not be
// written. Empties the ProtocolList; a refused medium ends the run as above.
bool WriteListBeside(std::string_view baseName, RunMode runMode,
                     ArchiveOperator& archiveOperator);
std::string ListPartName(std::string_view listName);

// Writes `pieces` (as the protocol's: the first is the header) under ListPartName of
// `fileName` and renames it over `fileName`, synced; false (and nothing left) on failure.
bool ReplaceTextFile(std::string_view fileName, const std::vector<std::string>& pieces);

// The file WriteProtocolFile writes for `runMode`.
std::string ProtocolFileName(std::string_view baseName, RunMode runMode);

// The medium number for the disk-space prompt: the run that has an archive installs its
// TakeMediumChange (which clears its change flag); without a source it is 1.
using MediumNumberSource = std::function<unsigned()>;
void SetProtocolMediumSource(MediumNumberSource source);

}  // namespace zz
