/*
 * Builds the German messages of the archive check in CP437 from UTF-8 literals. Fixed texts are
 * converted once and handed out by reference; those with numbers or names are put together anew on
 * every call. Pieces with umlauts must pass through Cp437, while digits and plain ASCII pieces are
 * the same in both encodings and may be appended directly.
 */
#include "operations/check_texts.h"

#include "charset/cp437.h"

namespace zz::check_texts {

// The function-local static is converted on the first call and lives until the program ends, so
// the returned reference stays valid.
#define ZZ_TEXT(function, utf8)                  \
  const std::string& function() {                \
    static const std::string text = Cp437(utf8); \
    return text;                                 \
  }

ZZ_TEXT(HeaderCut, "Backupdatei fehlerhaft: Dateikopf abgeschnitten")
ZZ_TEXT(Unfinished, "Backupdatei nicht abgeschlossen: kein Verzeichnis")
ZZ_TEXT(DirectoryCut, "Verzeichnis der Backupdatei abgeschnitten")
ZZ_TEXT(NameTooLong, "Verzeichniseintrag mit mehr als 79 Zeichen im Namen")
ZZ_TEXT(EmptyName, "Verzeichniseintrag ohne Namen")
ZZ_TEXT(ContinuedNotLast, "fortgesetzte Datei ist nicht der letzte Eintrag des Mediums")
ZZ_TEXT(Duplicate, "Datei mehrfach im Verzeichnis: nur der erste Eintrag gilt")
ZZ_TEXT(DataCut, "Daten abgeschnitten: Backupdatei endet vorher")
ZZ_TEXT(PackedDamaged, "Gepackte Daten im Backup beschädigt")
ZZ_TEXT(NotCheckedNoMemory, "Gepackte Daten nicht geprüft: nicht genug Speicher")
ZZ_TEXT(ListMissing, "Backup-Protokolldatei nicht gefunden!")
ZZ_TEXT(NotListed, "Datei im Archiv, fehlt in der .LST-Datei")
ZZ_TEXT(NotInArchive, "Datei in der .LST-Datei, fehlt im Archiv")

#undef ZZ_TEXT

namespace {
std::string N(uint64_t value) { return std::to_string(value); }
}  // namespace

std::string OtherArchiveKind(unsigned medium) {
  return Cp437("Medium ") + N(medium) + Cp437(": Backupdatei anderer Art als auf Medium 1");
}
std::string DirectoryOutsideFile(uint32_t offset, uint64_t length) {
  return Cp437("Verzeichnis bei ") + N(offset) + Cp437(" außerhalb der Backupdatei (") +
         N(length) + " Byte)";
}
std::string BadContinuedFlag(unsigned flag) {
  return Cp437("ungültige Fortsetzungskennung ") + N(flag);
}
// An entry at 40 with 12 bytes ends in "(ab 40, 12 Byte)".
std::string DataOutside(uint32_t offset, uint32_t size) {
  return Cp437("Daten außerhalb des Datenbereichs (ab ") + N(offset) + ", " + N(size) + " Byte)";
}
// `other` is appended as it comes and so has to be in CP437 already.
std::string Overlaps(std::string_view other) {
  return Cp437("Daten überschneiden sich mit ") + std::string(other);
}
std::string ContinuationMissing(unsigned medium) {
  return Cp437("Fortsetzung auf Medium ") + N(medium) + Cp437(" fehlt");
}
// The listed value comes first, the stored one second; swapped arguments would compile unnoticed.
// SizeDiffers(13, 12) reads "Größe laut .LST-Datei 13 Byte, im Archiv 12 Byte".
std::string SizeDiffers(uint32_t listed, uint64_t stored) {
  return Cp437("Größe laut .LST-Datei ") + N(listed) + Cp437(" Byte, im Archiv ") + N(stored) +
         " Byte";
}
std::string MediumDiffers(unsigned listed, unsigned stored) {
  return Cp437("Medium laut .LST-Datei ") + N(listed) + Cp437(", im Archiv ") + N(stored);
}
std::string FilesChecked(unsigned count) { return Cp437("Geprüfte Dateien: ") + N(count); }
std::string FilesDamaged(unsigned count) { return Cp437("Fehlerhafte Dateien: ") + N(count); }
std::string ListDisagreements(unsigned count) {
  return Cp437("Abweichungen der .LST-Datei: ") + N(count);
}

}  // namespace zz::check_texts
