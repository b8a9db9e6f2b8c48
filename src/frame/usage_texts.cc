/*
 * Holds the two usage screens as lists of CP437 strings and prints one of them on a cleared
 * screen. Each list is converted when its screen is first asked for and then kept until the
 * program ends. `ShowUsage` picks the list and writes its strings in order, adding nothing between
 * them.
 */
#include "frame/usage_texts.h"

#include <string>
#include <vector>

#include "charset/cp437.h"
#include "console/console.h"

namespace zz {

namespace {

// Each line carries its own line breaks, exactly as stored.
const std::vector<std::string>& ScreenOne() {
  // The lambda runs once, on the first call; later calls get the same list.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    for (const char* line : {
             "Aufruf von QMX BACKUP V3.40:\n",
             "ZIZEZAZ <Backup Datei> [<Verzeichnis> | F] | [R] [Bxxxx] [PCOMx] [Ixx]\n\n",
             "<Backup Datei> : Backup:  Backup Dateiname (*.bck)\n",
             "                 Restore: Backup List Dateiname (*.lst)\n\n",
             "<Verzeichnis>  : Zu sicherndes Verzeichnis (Standard: QMX:)\n",
             "F              : Vollständiges Backup\n\n",
             "R              : Wiederherstellen\n\n",
             "Bxxxx          : Baudrate für die Übertragung (Standard: automatisch)\n",
             "PCOMx          : Serielle Schnittstelle für die Übertragung (Standard: COM1)\n",
             "Ixx            : IRQ-Nummer (Standard: Com1: 4, Com2: 3)\n\n",
             "Beispiel für Backup der 'QMX:' Partition:\n",
             " ZIZEZAZ BACKUP00.BCK QMX: pCOM2 b19200\n\n",
             "Beispiel für Restaurieren:\n",
             " ZIZEZAZ BACKUP00 R pCOM2\n\n",
             " ZIZEZAZ H     : Anzeige selten gebrauchter Optionen\n",
         }) {
      // In CP437 an umlaut is one byte, so "Vollständiges" takes 13 bytes, one for each screen
      // column, and the texts stay aligned.
      out.push_back(Cp437(line));
    }
    return out;
  }();
  return lines;
}

const std::vector<std::string>& ScreenTwo() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    // The missing comma after the example for X is part of the layout: the compiler joins that
    // string with the following "\nA<Dateiname>", so one element prints two lines, with the break
    // at the start of the second. The last string has no line break, which leaves the cursor
    // behind it.
    for (const char* line : {
             "Seltener gebrauchte Optionen von QMX BACKUP V3.40:\n\n",
             "S              : Scan (Dateien werden protokolliert aber nicht übertragen)\n",
             "N              : Backup ohne Kompression\n",
             "D              : Backup ohne Unterverzeichnisse\n",
             "M              : Vollständiges Systembackup (ohne QMX:-Dateien)\n",
             "Q              : Restore ohne Erzeugen einer .ERR Fehlerdatei\n",
             "G              : Rekonstruieren einer .LST Datei aus einer .BCK Datei\n",
             "X<Dateiname>   : aus einem bestehenden Backup eine einzelne Datei\n",
             "                 herauslösen\n",
             "\t\t    Beispiel: ZIZEZAZ BACKUP00 xQMX:\\PROG\\3211293.H"
             "\nA<Dateiname>   : an ein bestehendes Backup PC-Dateien anhängen\n",
             "                 oder Backup komplett neu erstellen\n",
             "                 <Dateiname>: Name einer Datei, die eine Dateiliste\n",
             "                              enthält\n",
             "L<Dateiname>   : alternative Protokolldatei (.ERR) für Restore/Add/Extract\n",
             "E[<Dateiname>] : Backup der Dateien, die in einer Scan-Protokolldatei\n",
             "                 unter [SCANLIST] eingetragen sind.\n",
             "                 Wenn kein Dateiname für die Protokolldatei angegeben ist,\n",
             "                 wird der Backup-Dateiname mit der Erweiterung .LST verwendet.\n",
             "Z<Sekunden>    : Wartezeit nach Reset (Standard: 30 Sekunden)\n\n",
             "?              : Aufrufsyntax von QMX BACKUP",
         }) {
      out.push_back(Cp437(line));
    }
    return out;
  }();
  // The reference stays valid after the return because the list is static.
  return lines;
}

}  // namespace

// Only 2 selects the rarely used options, matching `UsageScreen::kRare`; other values, 0 included,
// show the ordinary screen.
void ShowUsage(int screen) {
  // `RunProgram` parses the command line before it calls `OpenConsole`, so on a usage error that
  // call has not been made yet.
  ClearScreen();
  // Both branches yield a reference to a static list, so the choice copies no strings.
  for (const std::string& line : screen == 2 ? ScreenTwo() : ScreenOne()) WriteText(line);
}

}  // namespace zz
