// The program-wide state of one run: filled by the command line and the connection,
// then read and updated by the drivers. One instance per run (`Program()`); tests reset
// it with `ResetProgramState()`.
#pragma once

#include <cstdint>
#include <string>

namespace zz {

// OptionFlags bits.
inline constexpr uint16_t kOptCompress = 0x0001;        // N clears
inline constexpr uint16_t kOptAltSystemFiles = 0x0002;  // U
inline constexpr uint16_t kOptFullBackup = 0x0004;      // F
inline constexpr uint16_t kOptSubdirectories = 0x0008;  // D clears
inline constexpr uint16_t kOptNoProtocol = 0x0010;      // Q (restore only)
inline constexpr uint16_t kOptMachinePartitions = 0x0020;  // M
inline constexpr uint16_t kOptNoSystemFilter = 0x0040;  // $
inline constexpr uint16_t kOptLogbook = 0x0080;         // O
inline constexpr uint16_t kOptDisk1Directory = 0x0100;  // started from ...DISK1\ .
inline constexpr uint16_t kOptAutoConfirm = 0x8000;     // Y

inline constexpr uint16_t kDefaultOptionFlags = kOptCompress | kOptSubdirectories;

enum RunModeValue : uint16_t {
  kModeBackup = 1,
  kModeRestore = 2,
  kModeScan = 3,
  kModeAdd = 4,
  kModeExtract = 5,
  kModeScanListBackup = 6,
  kModeReconstruct = 7,
  kModeTilt = 8,
  kModeKernelDump = 9,
  // Beyond the classic modes: letters no old command line used.
  kModeCheck = 10,   // C: read an archive through and compare its list
};

// Names and short texts are fixed buffers of 80 and 10 bytes ending in a NUL: a name
// holds at most 79 characters, a short text 9.
inline constexpr size_t kMaxNameLength = 79;
inline constexpr size_t kMaxShortTextLength = 9;

struct LinkSettings {
  std::string portName = "COM1";
  int16_t irqNumber = 0;  // 0: the port's default
  std::string baudText;   // empty: search the rate
  char parity = 'N';
};

struct ProgramState {
  uint16_t runMode = kModeBackup;
  uint16_t optionFlags = kDefaultOptionFlags;
  uint16_t screenMode = 0;  // 0 line, 1 window of 15 rows, 2 window of 20 rows
  uint16_t resetWaitSeconds = 30;
  LinkSettings link;
  bool baudAutomatic = false;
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

  bool HasOption(uint16_t bit) const { return (optionFlags & bit) != 0; }
  bool WindowMode() const { return screenMode != 0; }
};

ProgramState& Program();
void ResetProgramState();

}  // namespace zz
