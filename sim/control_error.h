// The error numbers the control answers with (in "T_ER", kind 1).
#pragma once

namespace zz::sim {

enum ControlError : int {
  kErrFormat = 20,             // "Formatfehler": a telegram of the wrong shape or length
  kErrNotExpected = 21,        // "Telegramm nicht erwartet"
  kErrUnknownTelegram = 22,    // "Telegramm nicht bekannt"
  kErrNoPrivilege = 23,        // "Kein Privileg für dieses Telegramm": no login for it
  kErrInvalidName = 31,        // "Dateiname ungültig"
  kErrNoSuchFile = 32,         // "Datei nicht vorhanden"
  kErrCannotOpen = 33,         // "Datei kann nicht geöffnet werden"
  kErrExists = 34,             // "Datei/Verz. existiert bereits"
  kErrTypeNotAllowed = 35,     // "Dateityp nicht zulässig"
  kErrCannotDelete = 36,       // "Datei kann nicht gelöscht werden"
  kErrCannotCreate = 37,       // "Datei kann nicht angelegt werden"
  kErrNoAccess = 45,           // "Dateizugriff nicht möglich"
  kErrCannotChangeDir = 47,    // "Verzeichnis-/Laufwerkwechsel nicht möglich"
  kErrLoginRefused = 49,       // "Login nicht möglich"
  kErrParameter = 50,          // "Parameterfehler"
  kErrNoMemory = 53,           // "Nicht genug Speicher"
  kErrNoSuchDirectory = 55,    // "Verzeichnis nicht vorhanden"
};

}  // namespace zz::sim
