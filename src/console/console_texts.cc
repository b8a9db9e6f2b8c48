/*
 * Formats printf-style into strings and holds the console's text table. Get builds the table on
 * its first call and returns that same table afterwards. Some entries are themselves printf
 * formats, so their placeholders must stay in step with the arguments callers pass.
 */
#include "console/console_texts.h"

#include <cstdarg>
#include <cstdio>

#include "charset/cp437.h"

namespace zz {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting takes two passes and the first uses up `args`, so the second needs its own copy.
  va_list again;
  va_copy(again, args);
  // With no buffer and size 0 this only measures the result, without its NUL.
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  // An empty result or a negative length, which reports an error, both give an empty string.
  if (length > 0) {
    // One byte more for the NUL that vsnprintf writes, cut off again below. "%u %%" with 50 gives
    // "50 %": length 4, buffer 5, result 4.
    out.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return out;
}

}  // namespace zz

namespace zz::console_texts {

namespace {

Texts Build() {
  Texts t;
  t.windowBanner = Cp437("ZEROROZIV Version 3.40");
  t.lineBanner = Cp437("QMX BACKUP/RESTORE Version 3.40");
  t.scanFileLabel = Cp437("Scandatei:");
  t.backupFileLabel = Cp437("Backupdatei:");
  t.escapeHint = Cp437("Abbruch mit ESC");
  t.restoreSourceLabel = Cp437("Restore-Quelle:");
  t.backupSourceLabel = Cp437("Backup-Quelle:");
  t.doneLabel = Cp437("Ausgeführt:");
  t.errorsLabel = Cp437("Fehler:");
  t.warningsLabel = Cp437("Warnungen:");
  t.warningPrefix = Cp437("Warnung:");
  t.pathLabel = Cp437("Pfad:");
  t.sizeLabel = Cp437("Größe:");
  t.pcSizeLabel = Cp437("PC-Größe:");
  t.connection = Cp437("Verbindung");
  t.established = Cp437("hergestellt");
  t.fileMarker = Cp437("Datei :");
  t.insertMedium = Cp437("Datenträger #%u einlegen. (W)eiter, (A)bbrechen:");
  t.powerCycle = Cp437("QMX aus/einschalten! Dann (W)eiter, (A)bbrechen:");
  t.restoreWarning = {Cp437("Systemdateien werden auf die Steuerung übertragen."),
                      Cp437("Um die Systemeinstellungen wirksam werden zu lassen,"),
                      Cp437("wird ein QMX-Reset durchgeführt!")};
  t.restoreQuestion = Cp437("Übertragung starten? (J)a, (N)ein:");
  t.overwriteQuestion = Cp437("Backupdatei überschreiben? (J)a, (N)ein:");
  t.replaceIncompleteQuestion =
      Cp437("Backup unvollständig! Alte ersetzen? (J)a, (N)ein:");
  // Already a CP437 byte, so it does not pass through Cp437.
  t.separator = std::string(49, '\xC4');  // '─'
  t.fullPercent = Cp437("100 %");
  t.finalSuccess = Cp437(" Erfolg: Beliebige Taste drücken ");
  t.finalAborted = Cp437(" Abgebrochen: Beliebige Taste drücken ");
  t.finalFailure = Cp437(" Fehler: Beliebige Taste drücken ");
  t.noErrors = Cp437("Kein Fehler aufgetreten");
  t.errorsOccurred = Cp437("Fehler aufgetreten");
  t.seeProtocolFiles = Cp437(" (siehe auch .ERR bzw. .LST Datei)");
  t.windowTooSmall =
      Cp437("Terminal zu klein für das Statusfenster (%d x %d Zeichen), weiter ohne Fenster");
  t.wrongMedium = Cp437("Falscher Datenträger!");

  auto label = [&](OperationLabel which, const char* text, const char* window,
                   const char* line) {
    // The operation is the index, so the order of the calls below is free. A new operation needs a
    // call here, since its format pointers have no default. The pointers are kept, not the
    // characters, so pass string literals.
    t.labels[static_cast<size_t>(which)] = {Cp437(text), window, line};
  };
  label(OperationLabel::kConnecting, "Verbindungsaufbau", "%s", "%s\n");
  // Padding to 17 fills columns 1 to 17, up to the value field at 18: "Backup" gets 11 blanks,
  // which overwrite a longer earlier label. Labels with "%-50s" take nearly the whole row instead.
  label(OperationLabel::kScanning, "Durchsuchen:", "%-17s", "\n%s");
  label(OperationLabel::kBackup, "Backup", "%-17s", "\n%s");
  label(OperationLabel::kTransfer, "Übertragung:", "%-17s", "\n%s");
  label(OperationLabel::kRepeat, "Wiederholung:", "%-17s", "\n%s");
  label(OperationLabel::kAutomaticReset, "Automatischer QMX-Reset!", "%-50s", "\n%s");
  label(OperationLabel::kReconnectAfterReset, "Verbindungsaufbau nach Reset", "%-50s", "\n%s");
  label(OperationLabel::kExtract, "Extrahieren:", "%-50s", "\n%s");
  label(OperationLabel::kReconstruct, "Rekonstruiere .LST-Datei:", "%-50s", "\n%s");
  label(OperationLabel::kTilt, "Lösche Datei:", "%-50s", "\n%s");
  label(OperationLabel::kCheck, "Prüfe:", "%-50s", "\n%s");
  label(OperationLabel::kVerify, "Vergleich:", "%-17s", "\n%s");
  label(OperationLabel::kProtocol, "Protokollieren", "%-50s", "\n\n%s...");
  return t;
}

}  // namespace

const Texts& Get() {
  // Built once; references into it stay valid until static objects are destroyed at process end.
  static const Texts texts = Build();
  return texts;
}

}  // namespace zz::console_texts
