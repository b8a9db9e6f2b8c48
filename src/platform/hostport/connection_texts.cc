/*
 * Builds the messages by joining fixed German wording with the caller's values. The functions keep
 * no state and check nothing: paths, names and reasons go in unchanged, so the caller picks the
 * function that fits the failure. The umlauts stand directly in the literals, so this source must
 * stay in UTF-8.
 */
#include "platform/hostport/connection_texts.h"

namespace zz::hostport::connection_texts {

std::string InUseByAnotherProgram(const std::string& path) {
  return path + " wird von einem anderen Programm benutzt";
}

std::string InUseByProcess(const std::string& path, int pid, const std::string& lockPath) {
  return path + " wird von Prozess " + std::to_string(pid) + " benutzt (Sperrdatei " + lockPath +
         ")";
}

std::string InUseByThisProgram(const std::string& path, const std::string& lockPath) {
  return path + " wird von diesem Programm schon benutzt (Sperrdatei " + lockPath + ")";
}

std::string LockKeepsComingBack(const std::string& path, const std::string& lockPath) {
  return path + " wird benutzt: die Sperrdatei " + lockPath + " entsteht immer wieder";
}

std::string LockFileProblem(const std::string& lockPath, const std::string& reason) {
  return "Sperrdatei " + lockPath + " kann nicht angelegt werden: " + reason;
}

std::string CannotOpen(const std::string& path, const std::string& reason) {
  return path + " kann nicht geöffnet werden: " + reason;
}

std::string NotASerialDevice(const std::string& path) {
  return path + " ist keine serielle Schnittstelle";
}

// The group goes in twice, as the reason and inside the command to copy. The -a matters there:
// without it usermod would replace the user's other supplementary groups. A new login is needed
// before the membership counts.
std::string NeedsGroup(const std::string& path, const std::string& group) {
  return "keine Berechtigung für " + path + ": der Benutzer muss Mitglied der Gruppe " + group +
         " sein (sudo usermod -aG " + group + " BENUTZER, dann neu anmelden)";
}

// Mode 660 gives the group reading and writing as well, the alternative to starting as the owner.
std::string OwnerOnly(const std::string& path, const std::string& owner) {
  return "keine Berechtigung für " + path + ": nur " + owner +
         " darf die Schnittstelle benutzen (Rechte des Geräts ändern, z. B. chmod 660, oder als " +
         owner + " starten)";
}

std::string LibraryNotSetUp(const std::string& connection) {
  return connection + ": die Bibliothek für serielle Verbindungen lässt sich nicht einrichten";
}

std::string CannotSetUp(const std::string& connection, const std::string& reason) {
  return connection + ": Verbindung lässt sich nicht einrichten (" + reason + ")";
}

std::string CannotConnect(const std::string& connection, const std::string& reason) {
  return "keine Verbindung zu " + connection + ": " + reason;
}

std::string NotHostAndPort(const std::string& text, const std::string& prefix) {
  return "\"" + text + "\" hat nicht die Form " + prefix + "HOST:PORT";
}

std::string NoDeviceNamed() { return "keine Schnittstelle angegeben"; }

// The characters named here must match those that HasUnsafeCharacter rejects in the address
// parser.
std::string UnsupportedDevicePath(const std::string& text) {
  return "\"" + text + "\": Gerätenamen mit Kommas, Klammern oder Leerzeichen werden nicht unterstützt";
}

std::string CannotWriteTrace(const std::string& path, const std::string& reason) {
  return "Protokoll der Leitung " + path + " kann nicht geschrieben werden: " + reason;
}

}  // namespace zz::hostport::connection_texts
