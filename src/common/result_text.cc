/*
 * Turns a result code into its message by direct index. A list of code and text pairs is spread
 * once over an array of strings, converted to code page 437 on the way, and later calls only hand
 * out views into that array. Codes missing from the list keep the empty string their slot starts
 * with.
 */
#include "common/result_text.h"

#include <array>
#include <string>

#include "charset/cp437.h"

namespace zz {

namespace {

// One more than the highest code the array can hold. Table() writes slots[entry.code] unchecked,
// so an entry with a code of 200 or above needs this raised first.
constexpr size_t kSlots = 200;

struct Entry {
  ResultCode code;
  const char* text;
};

// Two codes may share a text, as 37 and 100 do, but of a code listed twice only the later text
// would remain.
constexpr Entry kTexts[] = {
    {1, "Allgemeiner Timeout"},
    {2, "Zeichenübertragung ohne ENQ"},
    {3, "Abbruch Start Textübertragung (Timeout!)"},
    {4, "Falsche Steuerzeichen"},
    {5, "Block zu groß"},
    {6, "Falsche Quersumme"},
    {7, "EOT fehlt"},
    {8, "QMX antwortet nicht"},
    {9, "Sendekollision"},
    {10, "Keine Blockquittierung"},
    {11, "Fehlerhafte Übertragung (drei Versuche)"},
    {12, "Textblockübertragungszeit zu lange"},
    {13, "Schnittstelle noch nicht geöffnet"},
    {14, "Schnittstelle kann nicht geöffnet werden"},
    {15, "Falsche Initialisierungsparameter"},
    {16, "Kein Telegramm angekommen, obwohl erwartet"},
    {17, "Message noch nicht quittiert"},
    {20, "Formatfehler"},
    {21, "Telegramm nicht erwartet"},
    {22, "Telegramm nicht bekannt"},
    {23, "Kein Privileg für dieses Telegramm"},
    {24, "vom Benutzer abgebrochen"},
    {30, "Falsches Passwort"},
    {31, "Dateiname ungültig"},
    {32, "Datei nicht vorhanden"},
    {33, "Datei kann nicht geöffnet werden"},
    {34, "Datei/Verz. existiert bereits"},
    {35, "Dateityp nicht zulässig"},
    {36, "Datei kann nicht gelöscht werden"},
    {37, "Datei kann nicht angelegt werden"},
    {38, "Attribut darf nicht verändert werden"},
    {39, "Tastencode nicht zulässig"},
    {40, "Maschinenparameter nicht vorhanden"},
    {41, "Windowtyp- bzw. Screennummer falsch oder gesperrt"},
    {42, "Window nicht aktiv"},
    {43, "Fehler beim Abholen von Informationen aus der QMX Anzeige"},
    {44, "Tastenemulation nicht zulässig (QMX Tastatur nicht gesperrt)"},
    {45, "Dateizugriff nicht möglich"},
    {46, "Falscher DNC Status"},
    {47, "Verzeichnis-/Laufwerkwechsel nicht möglich"},
    {48, "Datei kann nicht umbenannt werden"},
    {49, "Login nicht möglich"},
    {50, "Parameterfehler"},
    {51, "Zahlenformatfehler"},
    {52, "Speicheradresse nicht zulässig"},
    {53, "Nicht genug Speicher"},
    {54, "Verzeichnis kann nicht gelöscht werden"},
    {55, "Verzeichnis nicht vorhanden"},
    {65, "Binärcode auf Steuerung nicht aktuell"},
    {100, "Datei kann nicht angelegt werden"},
    {101, "Nicht genügend Speicher"},
    {102, "Programm- und Dateiname stimmen nicht überein"},
    {103, "Telegramm nicht erwartet"},
    {104, "Fehler in Programmzeile"},
    {105, "Programmende bereits erreicht"},
    {106, "Fehler beim Abholen von Informationen aus der QMX Anzeige"},
    {107, "Window (noch) nicht definiert"},
    {108, "Windowstatus zwischenzeitlich verändert"},
    {110, "DNC Puffer voll"},
    {111, "Übertragung abgebrochen"},
    {112, "Datenüberlauf Oszilloskop"},
};

// Converted to code page 437 once, on first use.
const std::array<std::string, kSlots>& Table() {
  // A local static is built once, even if several threads make the first call together, and lives
  // until the program's static objects are destroyed. The views that ResultText() returns rely on
  // that.
  static const std::array<std::string, kSlots> table = [] {
    std::array<std::string, kSlots> slots;
    for (const Entry& entry : kTexts) slots[entry.code] = Cp437(entry.text);
    return slots;
  }();
  return table;
}

}  // namespace

std::string_view ResultText(ResultCode code) {
  // Keeps high codes off the array. Code 8 gives "QMX antwortet nicht", 18 reaches an empty slot,
  // and 255 returns here; the last two both yield an empty view.
  if (code >= kSlots) return {};
  return Table()[code];
}

}  // namespace zz
