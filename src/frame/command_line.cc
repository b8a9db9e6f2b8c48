/*
 * Turns the program's arguments into settings in the program state, or into the choice of a usage
 * screen. ParseCommandLine prepares the host's arguments and passes them to ParseArguments, which
 * takes the program directory from element 0, the archive name from element 1 and hands each later
 * one to ParseOption. Options are stored as soon as they are accepted, so after a failure the
 * state is partly filled and only the outcome counts. Values that depend on several options are
 * worked out after the loop, which lets those options come in either order.
 */
#include "frame/command_line.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "charset/ascii_case.h"
#include "charset/cp437.h"
#include "common/decimal_number.h"
#include "common/program_exit.h"
#include "console/status_display.h"
#include "pcfiles/file_extension.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/program_file.h"

namespace zz {

namespace {

// The two usage screens of the command line. Each line carries its own line breaks,
// exactly as stored.
std::vector<std::string> Cp437Lines(std::initializer_list<const char*> lines) {
  // The literals hold umlauts in the source encoding, while WriteText expects CP437, so the
  // conversion happens here, before any output.
  std::vector<std::string> out;
  for (const char* line : lines) out.push_back(Cp437(line));
  return out;
}

const std::vector<std::string>& ScreenOne() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<std::string> lines = Cp437Lines({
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
  });
  return lines;
}

const std::vector<std::string>& ScreenTwo() {
  // Line breaks are not uniform here: the example line has none, the entry after it starts with
  // one, and the last line ends without one. A line inserted at these places needs its breaks
  // chosen to match.
  static const std::vector<std::string> lines = Cp437Lines({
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
  });
  return lines;
}

// Clears the screen and prints a usage screen.
void ShowUsage(UsageScreen screen) {
  ClearScreen();
  // Only kRare selects the second screen; any other value gives the first.
  for (const std::string& line : screen == UsageScreen::kRare ? ScreenTwo() : ScreenOne()) WriteText(line);
}

constexpr ParseOutcome kValid{true, UsageScreen::kNone};
constexpr ParseOutcome kUsage{false, UsageScreen::kOrdinary};
// Asking for help is not a valid run: ok is false as for an error, so parsing stops, and only the
// screen differs.
constexpr ParseOutcome kHelp{false, UsageScreen::kRare};

// The port, the IRQ and the first argument's numbers are 16-bit on the old PC.
int16_t ReadShort(std::string_view text) { return static_cast<int16_t>(ReadSignedDecimal(text)); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The archive name: ".LST" becomes ".BCK", no extension gets ".BCK", any other
// extension is an error. Both separators end the search for a dot, since both
// separate directories here.
bool TakeBackupFileName(std::string name, ProgramState& state) {
  // The caller has already upper-cased the name, so comparing with capitals is enough.
  if (name.ends_with(".LST")) name.replace(name.size() - 4, 4, ".BCK");
  if (!name.ends_with(".BCK")) {
    // Runs from the last character back to index 1. "B00.TXT" meets its dot and fails, while
    // "DIR.V2\B00" stops at the backslash before reaching the directory's dot. Index 0 is not
    // looked at, so a leading dot doesn't count as an extension.
    for (size_t i = name.size(); i-- > 1 && !IsSeparator(name[i]);) {
      if (name[i] == '.') return false;
    }
    name += ".BCK";
  }
  // Measured after the extension was added, since the longer name is what gets stored. The state
  // is untouched when this fails.
  if (name.size() > kMaxNameLength) return false;
  state.backupFileName = name;
  return true;
}

bool FitsName(std::string_view text) { return text.size() <= kMaxNameLength; }
bool FitsShortText(std::string_view text) { return text.size() <= kMaxShortTextLength; }

// Each way out returns a directory that ends in a backslash; the DISK1 test in ParseArguments
// relies on that.
std::string ProgramDirectoryOf(const std::string& programPath) {
  // Works on a copy, because the host form with its forward slashes is needed again below.
  std::string path = programPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  size_t last = path.rfind('\\');
  // A bare program name has no directory, so the current one stands in, cut to the name limit.
  if (last == std::string::npos) {
    std::string current = dos::Files().CurrentDirectory();
    if (current.size() > kMaxNameLength) current.resize(kMaxNameLength);
    return current + "\\";
  }
  std::string directory = path.substr(0, last + 1);
  // A host path: "/usr/bin/" is C:\usr\bin\ (or on the drive that maps the directory
  // most closely), a relative one hangs below the current directory, so that the
  // directory is a full DOS path as DOS hands it over.
  if (directory.front() == '\\') {
    const size_t cut = programPath.find_last_of('/');
    if (cut == std::string::npos) return "C:" + directory;
    // For a program directly in the root, cut is 0 and the substring would be empty, hence the
    // explicit "/".
    return dos::Files().DosFormOfHostDirectory(cut == 0 ? "/" : programPath.substr(0, cut)) + "\\";
  }
  if (directory.size() >= 2 && directory[1] == ':') return directory;
  // With C:\WORK as current directory, "bin\" becomes C:\WORK\bin\.
  return dos::Files().CurrentDirectory() + "\\" + directory;
}

// Run mode letters overwrite one another, so the last one given wins: "R S" scans. F, M and O put
// a fixed text where a control path would stand and also set a flag. Letters that need a value,
// such as B or P, are dealt with in ParseOption and don't get this far.
ParseOutcome ParseSingleCharacter(char c, ProgramState& state) {
  switch (c) {
    case '$': state.options.noSystemFilter = true; break;
    case 'D': state.options.subdirectories = false; break;
    case 'F':
      state.controlPath = "FULL DISK";
      state.options.fullBackup = true;
      break;
    case 'C': state.runMode = RunMode::kCheck; break;
    case 'V': state.runMode = RunMode::kVerify; break;
    case 'G': state.runMode = RunMode::kReconstruct; break;
    case 'H': return kHelp;
    case 'M':
      state.controlPath = "MACHINE PARTITIONS";
      state.options.machinePartitions = true;
      break;
    case 'N': state.options.compress = false; break;
    case 'O':
      state.controlPath = "LOGBOOK";
      state.options.logbook = true;
      break;
    case 'Q': state.options.noProtocol = true; break;
    case 'R': state.runMode = RunMode::kRestore; break;
    case 'S': state.runMode = RunMode::kScan; break;
    case 'U': state.options.altSystemFiles = true; break;
    case 'Y': state.options.autoConfirm = true; break;
    default: return kUsage;
  }
  return kValid;
}

// A name-valued option (A, X, T, L): not empty, and it must fit its buffer.
bool TakeName(std::string_view value, std::string& target) {
  // A refused value leaves the target as it was.
  if (value.empty() || !FitsName(value)) return false;
  target.assign(value);
  return true;
}

// The order of the tests matters: W first, then paths, then options with a value, and single
// letters last. The argument must not be empty, since its first character is read at once;
// ParseArguments sees to that.
ParseOutcome ParseOption(const std::string& arg, ProgramState& state) {
  const char first = arg[0];
  const std::string_view rest = std::string_view(arg).substr(1);
  if (first == 'W') {
    // Only the character after W counts: "W4X" gives 20 rows, and "W" or "W5" gives 15.
    state.screenMode =
        arg.size() > 1 && arg[1] == '4' ? ScreenMode::kWindow20Rows : ScreenMode::kWindow15Rows;
    return kValid;
  }
  // A colon in fourth place marks a control path. This has to come before the switch, or "PLC:"
  // would be read as a port option and refused.
  if (arg.size() > 3 && arg[3] == ':') {
    std::string path = arg;
    // One trailing backslash is dropped, so "QMX:\PROG\" and "QMX:\PROG" store the same path.
    if (path.back() == '\\') path.pop_back();
    std::string_view head = std::string_view(path).substr(0, 3);
    if ((head != "QMX" && head != "PLC" && head != "SYS") || !FitsName(path)) return kUsage;
    state.controlPath = path;
    return kValid;
  }
  switch (first) {
    case 'B': {
      // What follows the digits ("B9600X") does not count; the text must fit its old buffer.
      const int32_t rate = ReadSignedDecimal(rest);
      // Text without a leading number reads as 0, so "BX" is refused just like "B0".
      if (rate == 0 || !FitsShortText(rest)) return kUsage;
      state.link.baudRate = rate;
      return kValid;
    }
    case 'P':
      // Only the "COM" prefix is checked; "PCOM2" stores "COM2".
      if (rest.substr(0, 3) != "COM" || !FitsShortText(rest)) return kUsage;
      state.link.portName.assign(rest);
      return kValid;
    case 'I': {
      int16_t irq = ReadShort(rest);
      if (irq < 3 || irq > 15) return kUsage;
      state.link.irqNumber = irq;
      return kValid;
    }
    case 'E':
      state.runMode = RunMode::kScanListBackup;
      if (!rest.empty()) {
        // "SCAN" becomes "SCAN.LST" and "SCAN.TXT" stays, and the length is checked on the
        // completed name. E alone leaves the scan file name empty.
        std::string name = AddDefaultExtension(rest, ".LST");
        if (!FitsName(name)) return kUsage;
        state.scanFileName = name;
      }
      return kValid;
    case 'K': state.runMode = RunMode::kKernelDump; return kValid;
    // A, X and T share one file argument, so when several are given the last supplies both mode
    // and name.
    case 'A':
      if (!TakeName(rest, state.fileArgument)) return kUsage;
      state.runMode = RunMode::kAdd;
      return kValid;
    case 'X':
      if (!TakeName(rest, state.fileArgument)) return kUsage;
      state.runMode = RunMode::kExtract;
      return kValid;
    case 'T':
      if (!TakeName(rest, state.fileArgument)) return kUsage;
      state.runMode = RunMode::kTilt;
      return kValid;
    case 'L': return TakeName(rest, state.errorLogName) ? kValid : kUsage;
    case 'Z': {
      // The cast to 16 bits comes before the zero test, so 65536 turns into 0 and is refused too.
      auto seconds = static_cast<uint16_t>(ReadSignedDecimal(rest));
      if (seconds == 0) return kUsage;
      state.resetWaitSeconds = seconds;
      return kValid;
    }
    default: break;
  }
  // Letters can't be combined: "DS" ends here as an error and isn't read as D and S.
  if (arg.size() > 1) return kUsage;
  return ParseSingleCharacter(first, state);
}

}  // namespace

ParseOutcome ParseArguments(const std::vector<std::string>& args, ProgramState& state) {
  if (args.size() < 2) return kUsage;
  state.programDirectory = ProgramDirectoryOf(args[0]);

  const std::string first = AsciiUpperCase(args[1]);
  // These characters mark a request for help or a switch, so an archive name can't begin with
  // them.
  if (first.empty() || first[0] == '?' || first[0] == '/' || first[0] == '-') return kUsage;
  if (first == "H") return kHelp;
  // A port or baud rate in first place means the archive name was left out. Only a number above 0
  // counts: "PCOM2" and "B19200" are refused, while "PCOM0", "B00" and "BACKUP00" read as 0 and
  // remain usable names.
  if (first.rfind("PCOM", 0) == 0 && ReadShort(std::string_view(first).substr(4)) > 0) {
    return kUsage;
  }
  if (first[0] == 'B' && ReadShort(std::string_view(first).substr(1)) > 0) return kUsage;
  if (!TakeBackupFileName(first, state)) return kUsage;

  for (size_t i = 2; i < args.size(); ++i) {
    const std::string arg = AsciiUpperCase(args[i]);
    if (arg.empty()) return kUsage;
    ParseOutcome outcome = ParseOption(arg, state);
    // The first argument that fails, or asks for help, decides the screen; later ones are not
    // looked at.
    if (!outcome.ok) return outcome;
  }

  const std::string& directory = state.programDirectory;
  size_t disk1 = directory.find("DISK1\\");
  // The first match must also be the end: in "A:\DISK1\" it starts at 3, and 3 + 6 is the length
  // 9. The comparison is case-sensitive, as the directory is not upper-cased.
  if (disk1 != std::string::npos && disk1 + 6 == directory.size()) {
    state.options.disk1Directory = true;
  }
  // Has to wait until the run mode is final, so that Q works before R as well as after it.
  if (state.runMode != RunMode::kRestore) {
    state.options.noProtocol = false;
  }
  state.listFileName = ReplaceExtension(state.backupFileName, ".LST");
  // "B0" is refused above, so a rate of 0 here means that no B option was given.
  state.baudAutomatic = state.link.baudRate == 0;
  return kValid;
}

void ParseCommandLine(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // The program's directory is that of its file, wherever it was started from.
  if (!args.empty()) args[0] = dos::RunningProgramFile(args[0]);
  // The host's command line is UTF-8; the program's texts and names are CP437.
  for (std::string& arg : args) arg = Cp437FromUtf8(arg);
  ParseOutcome outcome = ParseArguments(args, Program());
  if (outcome.ok) return;
  // The usage screen must be written before EndProgram, which ends the run with exit code 1.
  ShowUsage(outcome.usageScreen);
  EndProgram(1);
}

}  // namespace zz
