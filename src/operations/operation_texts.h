// Messages of the offline run modes (CP437).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/hc01_stream_codec.h"

namespace zz::operation_texts {

const std::string& ListNotFound();
const std::string& NotEnoughMemory();
std::string ArchiveCannotBeOpened(std::string_view name);
const std::string& ArchiveDamaged();
const std::string& ArchiveCannotBeCreated();
const std::string& DirectoryUnreadable();
const std::string& ListCannotBeOpened();
// The .LST of an add run could not be finished (its last lines or the sync failed).
const std::string& ListCannotBeWritten();
const std::string& ArchiveWriteError();
// A tilt's mark may not have reached the disk, nor could it be taken back.
const std::string& TiltNotDurable();
// The list named another archive and was rebuilt from the one beside it (or could not be).
const std::string& ListRebuilt();
const std::string& ListNotRebuilt();
// A backup that did not finish left the archive it would have replaced, and its list.
std::string OldBackupKept(std::string_view archiveName, std::string_view protocolName);
// A backup that failed before it had an archive leaves the list beside the old one.
std::string ProtocolWrittenTo(std::string_view protocolName);
// A backup over an archive without room for both: the old one is overwritten as the
// new one grows; about `kiloBytes` more free space would keep it until the end.
std::string WritesInPlace(unsigned long kiloBytes);
const std::string& FilesNotFound();
const std::string& InsertError();  // a PC file could not be added
const std::string& UnsupportedFileType();  // a control file type not backed up
// A text file sent with a NUL inside a line, which the control takes for a line end.
const std::string& TextNulAsLineEnd();
// A text file sent with CR LF line ends, which reach the control as line ends alone.
const std::string& TextCarriageReturnDropped();
// The restore sent no file: its list names none, or every one failed.
const std::string& NoFileInList();
const std::string& NoFileRestored();
// A packed archive entry that does not unpack, or not to the size the list gives.
const std::string& PackedEntryDamaged();
std::string PackedEntryWrongSize(uint64_t unpacked, uint32_t listed);
const std::string& OverrunsWarning();
const std::string& BlockRetriesWarning();
// A file whose size on the control moved between its listing and a clean fetch.
const std::string& FileChangedDuringBackup();
// The scan file `name` is missing or of another version.
std::string ScanFileMissing(std::string_view name);
const std::string& ArchiveMediumFull();     // a new archive did not fit on its medium
// Adding the PC file `pcPath` would take the archive past 4 GiB.
std::string ArchiveWouldBeTooLarge(std::string_view pcPath);
const std::string& Aborted();
// The restore's message when the control does not answer after being switched off and on.
const std::string& NoLoginAfterPowerCycle();
// The extract's texts for the failures of unpacking.
const std::string& UnpackFailure(hc01::UnpackResult result);
// An extract's output that is the archive, its list or the protocol of the run.
std::string OutputIsFileOfTheRun(std::string_view name);
// An output name from a list that would leave the current directory.
std::string UnsafeOutputName(std::string_view name);
// Writing a file failed for another reason than a full disk.
const std::string& WriteFailed();
// The old file `name` that an extraction wrote in place is gone with the failed write.
std::string OldFileLost(std::string_view name);
// The new file `name` does not fit even in the old one's room: `shortfall` bytes more.
std::string OutputDoesNotFit(std::string_view name, uint64_t shortfall);

}  // namespace zz::operation_texts
