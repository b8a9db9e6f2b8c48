/*
 * Builds the German texts of the comparison in CP437 from UTF-8 literals. Fixed texts are
 * converted once and handed out by reference, while those that carry a number are put together on
 * each call.
 */
#include "operations/verify_texts.h"

#include "charset/cp437.h"

namespace zz::verify_texts {

// The static is converted on the first call, so the returned reference stays valid for callers to
// keep.
#define ZZ_TEXT(function, utf8)                  \
  const std::string& function() {                \
    static const std::string text = Cp437(utf8); \
    return text;                                 \
  }

ZZ_TEXT(Changed, "Datei auf der Steuerung geändert")
ZZ_TEXT(MissingOnControl, "Datei fehlt auf der Steuerung")
ZZ_TEXT(NewOnControl, "Datei neu auf der Steuerung, fehlt im Backup")
ZZ_TEXT(SelectionUnknown, "Auswahl des Backups unbekannt: neue Dateien nicht gesucht")

#undef ZZ_TEXT

namespace {
// Digits are the same bytes in CP437, so only the label is converted.
std::string Counted(const char* utf8, unsigned count) { return Cp437(utf8) + std::to_string(count); }
}  // namespace

// ChangedSize(120, 100) ends in ": 120 Byte, im Backup 100 Byte".
std::string ChangedSize(uint32_t onControl, uint32_t inBackup) {
  return Changed() + Cp437(": ") + std::to_string(onControl) + Cp437(" Byte, im Backup ") +
         std::to_string(inBackup) + " Byte";
}

std::string FilesUnchanged(unsigned count) { return Counted("Unveränderte Dateien: ", count); }
std::string FilesChanged(unsigned count) { return Counted("Geänderte Dateien: ", count); }
std::string FilesMissing(unsigned count) {
  return Counted("Auf der Steuerung fehlende Dateien: ", count);
}
std::string FilesNew(unsigned count) { return Counted("Neue Dateien auf der Steuerung: ", count); }
std::string FilesNotCompared(unsigned count) { return Counted("Nicht verglichene Dateien: ", count); }

}  // namespace zz::verify_texts
