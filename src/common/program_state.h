// The program-wide state of one run: filled by the command line and the connection,
// then read and updated by the drivers. One instance per run (`Program()`).
#pragma once

#include <cstdint>
#include <string>

namespace zz {

// The one operation of a run, chosen on the command line, numbered as the old
// program numbered its modes.
enum class RunMode : uint16_t {
  kBackup = 1,
  kRestore = 2,
  kScan = 3,
  kAdd = 4,
  kExtract = 5,
  kScanListBackup = 6,
  kReconstruct = 7,
  kTilt = 8,
  kKernelDump = 9,
  // Beyond the classic modes: letters no old command line used.
  kCheck = 10,   // C: read an archive through and compare its list
  kVerify = 11,  // V: compare a backup with the control
};

// Line mode, or the status window of 15 or 20 rows (option W, W4).
enum class ScreenMode : uint16_t { kLines = 0, kWindow15Rows = 1, kWindow20Rows = 2 };

// The switches of the command line, each by its letter.
struct ProgramOptions {
  bool compress = true;            // N clears: pack where the control allows it
  bool altSystemFiles = false;     // U: the other set of system files, SYS: subdirectories
  bool fullBackup = false;         // F: the system, PLC and QMX partitions
  bool subdirectories = true;      // D clears
  bool noProtocol = false;         // Q: no .ERR (restore only)
  bool machinePartitions = false;  // M: the system and PLC partitions
  bool noSystemFilter = false;     // $: every file of the system partition
  bool logbook = false;            // O: the two logbook files
  bool disk1Directory = false;     // started from ...DISK1\: media are its sibling folders
  bool autoConfirm = false;        // Y: the restore confirmation answered yes

  friend bool operator==(const ProgramOptions&, const ProgramOptions&) = default;
};

// Names and short texts are fixed buffers of 80 and 10 bytes ending in a NUL: a name
// holds at most 79 characters, a short text 9.
inline constexpr size_t kMaxNameLength = 79;
inline constexpr size_t kMaxShortTextLength = 9;

struct LinkSettings {
  std::string portName = "COM1";
  int16_t irqNumber = 0;  // 0: the port's default
  int32_t baudRate = 0;   // 0: search the rate; after connecting, the rate in use
  char parity = 'N';
};

struct ProgramState {
  RunMode runMode = RunMode::kBackup;
  ProgramOptions options;
  ScreenMode screenMode = ScreenMode::kLines;
  uint16_t resetWaitSeconds = 30;
  LinkSettings link;
  bool baudAutomatic = false;  // no rate given: a reconnect searches it again
  std::string controlPath = "QMX:";
  std::string backupFileName;
  std::string listFileName;
  std::string scanFileName;
  std::string errorLogName;
  std::string fileArgument;
  std::string programDirectory;
  uint32_t scanTotalSize = 0;
  uint32_t progressTotalSize = 0;
  uint32_t targetSize = 0;
  uint32_t transferredSize = 0;
  uint16_t errorCount = 0;
  uint16_t warningCount = 0;
  bool abortedFlag = false;

  // Filled by the connection (login and identification).
  uint32_t controlFeatureFlags = 0;
  std::string controlIdent;
  std::string ncSoftwareNumber;
  uint32_t directoryAttributeMask = 0;
  uint32_t skipAttributeMask = 0;

  bool WindowMode() const { return screenMode != ScreenMode::kLines; }
};

ProgramState& Program();

}  // namespace zz
