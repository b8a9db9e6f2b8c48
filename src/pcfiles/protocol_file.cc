#include "pcfiles/protocol_file.h"

#include <memory>

#include "base/run_state.h"
#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "console/disk_space.h"
#include "console/file_names.h"
#include "console/prompts.h"
#include "console/status_display.h"
#include "pcfiles/archive_medium.h"
#include "pcfiles/archive_state.h"
#include "platform/dos/dos_files.h"

namespace zz {

namespace {

// Texts of this file; "%s" stands for the protocol file's name.
const std::string& BackupProtocolFailedText() {
  static const std::string text =
      Cp437("Fatal: Backup-Protokolldatei %s kann nicht angelegt werden!\n");
  return text;
}
const std::string& ProtocolFailedText() {
  static const std::string text = Cp437("Fatal: Protokolldatei %s kann nicht angelegt werden!\n");
  return text;
}

struct MediumSourceTag {};
MediumNumberSource& MediumSource() { return OnePerRun<MediumNumberSource, MediumSourceTag>(); }

bool WritesErrorLog(uint16_t runMode) {
  return runMode == kModeRestore || runMode == kModeAdd || runMode == kModeExtract ||
         runMode == kModeCheck;
}

// The name goes in as data, never as part of a format.
std::string WithName(const std::string& format, std::string_view name) {
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

[[noreturn]] void CannotCreate(std::string_view fileName, uint16_t runMode) {
  const std::string& format =
      runMode == kModeBackup ? BackupProtocolFailedText() : ProtocolFailedText();
  WriteText(LinePiece(WithName(format, fileName)));
  EndProgram(3);
}

// The medium the archive is on; asking for it also clears its change flag.
unsigned ArchiveMediumNumber() {
  MediumNumber number = 1;
  TakeMediumChange(number);
  return number;
}

struct ClearProtocolOnExit {
  ~ClearProtocolOnExit() { Protocol().Clear(); }
};

}  // namespace

void SetProtocolMediumSource(MediumNumberSource source) { MediumSource() = std::move(source); }

std::string ProtocolFileName(std::string_view baseName, uint16_t runMode) {
  if (!WritesErrorLog(runMode)) return ReplaceExtension(baseName, ".LST");
  const std::string& errorLogName = Program().errorLogName;
  if (!errorLogName.empty()) return AddDefaultExtension(errorLogName, ".ERR");
  return ReplaceExtension(baseName, ".ERR");
}

void WriteProtocolFile(std::string_view baseName, uint16_t runMode) {
  ClearProtocolOnExit clear;
  const std::vector<std::string>& pieces = Protocol().Pieces();
  const std::string fileName = ProtocolFileName(baseName, runMode);

  uint64_t needed = 0;
  for (const std::string& piece : pieces) needed += piece.size() + 1;
  while (FreeBytesOnDrive(fileName) < needed) {
    const MediumNumberSource& source = MediumSource();
    unsigned medium = source ? source() : ArchiveMediumNumber();
    if (AskForMedium(medium) != ContinueAnswer::kContinue) CannotCreate(fileName, runMode);
  }

  std::unique_ptr<dos::Stream> file =
      dos::Files().Open(fileName, WritesErrorLog(runMode) ? "at" : "wt");
  if (!file) CannotCreate(fileName, runMode);

  bool written = true;
  bool endsInLineBreak = false;
  bool wroteAny = false;
  if (file->Seek(0, dos::SeekFrom::kEnd)) {
    const bool empty = file->Tell() == 0;
    for (size_t i = empty ? 0 : 1; i < pieces.size(); ++i) {
      const std::string& piece = pieces[i];
      if (piece.empty()) continue;
      if (file->Write(piece) != piece.size()) {
        written = false;
        break;
      }
      wroteAny = true;
      endsInLineBreak = piece.back() == '\n';
    }
  } else {
    written = false;
  }
  if (written && (!wroteAny || !endsInLineBreak) &&
      file->Write("\n") != 1) {
    written = false;
  }
  if (!file->Close()) written = false;
  // The file's name is made durable too: a list that vanishes with a power loss would
  // leave stored files unlisted.
  if (written && !dos::Files().SyncDirectoryOf(fileName)) {
    written = false;
  }
  // A protocol cut short (a full disk) is no protocol written: the run must not end as
  // if it were.
  if (!written) CannotCreate(fileName, runMode);
}

}  // namespace zz
