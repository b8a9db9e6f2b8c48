#include "operations/operation_texts.h"

#include "charset/cp437.h"

namespace zz::operation_texts {

// The function-local static delays the conversion to the first call, so it does not depend on the
// initialization order of other files, and the returned reference stays valid until static objects
// are destroyed.
#define ZZ_TEXT(function, utf8)                  \
  const std::string& function() {                \
    static const std::string text = Cp437(utf8); \
    return text;                                 \
  }

ZZ_TEXT(ListNotFound, "Backup-Protokolldatei nicht gefunden!\n")
ZZ_TEXT(NotEnoughMemory, "Nicht genug Speicher!\n")
ZZ_TEXT(ArchiveDamaged, "Backupdatei fehlerhaft!\n")
ZZ_TEXT(ArchiveCannotBeCreated, "Backupdatei kann nicht angelegt werden")
ZZ_TEXT(DirectoryUnreadable, "Backupdatei Inhaltsverzeichnis konnte nicht gelesen werden\n")
ZZ_TEXT(ListCannotBeOpened, ".LST Protokolldatei konnte nicht geöffnet werden\n")
ZZ_TEXT(ListCannotBeWritten, ".LST Protokolldatei konnte nicht geschrieben werden\n")
ZZ_TEXT(ArchiveWriteError, "Backupdatei Schreibfehler")
ZZ_TEXT(TiltNotDurable, "Backupdatei Schreibfehler: die Löschung ist nicht sicher gespeichert")
ZZ_TEXT(ListRebuilt, "Liste passte nicht zur Backupdatei und wurde aus ihr neu aufgebaut")
ZZ_TEXT(ListNotRebuilt, "Liste passt nicht zur Backupdatei und konnte nicht neu aufgebaut werden")
ZZ_TEXT(FilesNotFound, "Datei(en) nicht gefunden")
ZZ_TEXT(InsertError, "Fehler beim Einfügen von")
ZZ_TEXT(UnsupportedFileType, "Dateityp wird in dieser Version nicht gesichert")
ZZ_TEXT(TextNulAsLineEnd, "NUL-Byte in einer Textzeile: auf der Steuerung ein Zeilenende")
ZZ_TEXT(TextCarriageReturnDropped, "CR vor Zeilenende im Textmodus nicht übertragen")
ZZ_TEXT(NoFileInList, "Die Backup-Liste nennt keine Datei: nichts wiederhergestellt")
ZZ_TEXT(NoFileRestored, "Keine Datei wiederhergestellt")
ZZ_TEXT(PackedEntryDamaged, "Gepackte Daten im Backup beschädigt: nicht übertragen")
ZZ_TEXT(OverrunsWarning, "Overruns")
ZZ_TEXT(BlockRetriesWarning, "Blockretries")
ZZ_TEXT(FileChangedDuringBackup, "Datei während der Sicherung geändert, gesicherte Größe in der Liste")
ZZ_TEXT(ArchiveMediumFull, "Backupdatei kann nicht angelegt werden: Datenträger voll")
ZZ_TEXT(Aborted, "Abgebrochen")
ZZ_TEXT(WriteFailed, "Fehler Datei schreiben")
ZZ_TEXT(NoLoginAfterPowerCycle, "QMX meldet sich nach dem Aus-/Einschalten nicht zurück")

#undef ZZ_TEXT

std::string ArchiveCannotBeOpened(std::string_view name) {
  static const std::string before = Cp437("Backupdatei ");
  static const std::string after = Cp437(" kann nicht geöffnet werden!\n");
  return before + std::string(name) + after;
}

std::string PackedEntryWrongSize(uint64_t unpacked, uint32_t listed) {
  return Cp437("Gepackte Daten im Backup ergeben ") + std::to_string(unpacked) +
         Cp437(" statt der gelisteten ") + std::to_string(listed) + Cp437(" Byte");
}

std::string ScanFileMissing(std::string_view name) {
  // Plain ASCII has the same bytes in CP437, so this text needs no conversion.
  return "Scan-Datei " + std::string(name) + " nicht vorhanden oder falsche Version\n";
}

const std::string& UnpackFailure(hc01::UnpackResult result) {
  static const std::string texts[] = {
      Cp437("Fehler Speicherallozierung"), Cp437("keine komprimierte Datei"),
      Cp437("Fehler Datei lesen"),         WriteFailed(),
      Cp437("Fehler im komprimierten File"),
  };
  const int code = static_cast<int>(result);
  return texts[(code >= 1 && code <= 5 ? code : 5) - 1];
}

std::string ArchiveWouldBeTooLarge(std::string_view pcPath) {
  return Cp437("Backupdatei würde 4 GByte überschreiten: ") + std::string(pcPath);
}

std::string OutputIsFileOfTheRun(std::string_view name) {
  return Cp437("Ausgabedatei ") + std::string(name) +
         Cp437(" ist die Backupdatei, ihre Liste oder das Protokoll");
}

std::string UnsafeOutputName(std::string_view name) {
  return Cp437("Unzulässiger Name für die Ausgabedatei: ") + std::string(name);
}

std::string OldFileLost(std::string_view name) {
  return Cp437("Die bisherige Datei ") + std::string(name) +
         Cp437(" ist überschrieben und verloren");
}

std::string OutputDoesNotFit(std::string_view name, uint64_t shortfall) {
  const uint64_t kiloBytes = (shortfall + 1023) / 1024;
  return Cp437("Kein Platz für ") + std::string(name) + " (ca. " + std::to_string(kiloBytes) +
         Cp437(" kByte freimachen!), die bisherige Datei bleibt unverändert");
}

std::string OldBackupKept(std::string_view archiveName, std::string_view protocolName) {
  return Cp437("Backup nicht beendet: alte Backupdatei ") + std::string(archiveName) +
         Cp437(" und ihre Liste bleiben erhalten, Protokoll in ") + std::string(protocolName);
}

std::string ProtocolWrittenTo(std::string_view protocolName) {
  return Cp437("Alte Backupdatei und Liste bleiben erhalten, Protokoll in ") +
         std::string(protocolName);
}

std::string WritesInPlace(unsigned long kiloBytes) {
  return Cp437("Kein Platz für die neue Backupdatei neben der alten: sie wird überschrieben (ca. ") +
         std::to_string(kiloBytes) + Cp437(" kByte freimachen, um sie bis zum Ende zu behalten)");
}

}  // namespace zz::operation_texts
