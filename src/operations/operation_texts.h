// Messages of the offline run modes (CP437).
#pragma once

#include <string>
#include <string_view>

namespace zz::operation_texts {

const std::string& ListNotFound();          // "Backup-Protokolldatei nicht gefunden!\n"
const std::string& NotEnoughMemory();       // "Nicht genug Speicher!\n"
std::string ArchiveCannotBeOpened(std::string_view name);
const std::string& ArchiveDamaged();        // "Backupdatei fehlerhaft!\n"
const std::string& ArchiveCannotBeCreated();  // "Backupdatei kann nicht angelegt werden"
const std::string& DirectoryUnreadable();
const std::string& ListCannotBeOpened();    // ".LST Protokolldatei konnte ..."
const std::string& ArchiveWriteError();     // "Backupdatei Schreibfehler"
const std::string& FilesNotFound();         // "Datei(en) nicht gefunden"
const std::string& InsertError();           // "Fehler beim Einfügen von"
const std::string& UnsupportedFileType();  // "Dateityp wird in dieser Version nicht gesichert"
const std::string& OverrunsWarning();      // "Overruns"
const std::string& BlockRetriesWarning();  // "Blockretries"
// "Scan-Datei %s nicht vorhanden oder falsche Version\n" with `name`.
std::string ScanFileMissing(std::string_view name);
const std::string& ArchiveMediumFull();     // a new archive did not fit on its medium
// Adding the PC file `pcPath` would take the archive past 4 GiB.
std::string ArchiveWouldBeTooLarge(std::string_view pcPath);
const std::string& Aborted();               // "Abgebrochen"
// The restore's message when the control does not answer after being switched off and on.
const std::string& NoLoginAfterPowerCycle();
// The extract's texts for the results 1 to 5 of unpacking.
const std::string& UnpackFailure(int result);
// An extract's output that is the archive, its list or the protocol of the run.
std::string OutputIsFileOfTheRun(std::string_view name);
// An output name from a list that would leave the current directory.
std::string UnsafeOutputName(std::string_view name);

}  // namespace zz::operation_texts
