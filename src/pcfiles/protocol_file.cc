#include "pcfiles/protocol_file.h"

#include <memory>
#include <optional>
#include <vector>

#include "base/run_state.h"
#include "charset/cp437.h"
#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "pcfiles/disk_space.h"
#include "pcfiles/file_extension.h"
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

bool WritesErrorLog(RunMode runMode) {
  return runMode == RunMode::kRestore || runMode == RunMode::kAdd || runMode == RunMode::kExtract ||
         runMode == RunMode::kCheck || runMode == RunMode::kVerify;
}

// The name goes in as data, never as part of a format.
std::string WithName(const std::string& format, std::string_view name) {
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

[[noreturn]] void CannotCreate(std::string_view fileName, RunMode runMode,
                              ArchiveOperator& archiveOperator) {
  const std::string& format =
      runMode == RunMode::kBackup ? BackupProtocolFailedText() : ProtocolFailedText();
  archiveOperator.ShowLine(LinePiece(WithName(format, fileName)));
  EndProgram(3);
}

struct ClearProtocolOnExit {
  ~ClearProtocolOnExit() { Protocol().Clear(); }
};

}  // namespace

void SetProtocolMediumSource(MediumNumberSource source) { MediumSource() = std::move(source); }

std::string ProtocolFileName(std::string_view baseName, RunMode runMode) {
  if (!WritesErrorLog(runMode)) return ReplaceExtension(baseName, ".LST");
  const std::string& errorLogName = Program().errorLogName;
  if (!errorLogName.empty()) return AddDefaultExtension(errorLogName, ".ERR");
  return ReplaceExtension(baseName, ".ERR");
}

namespace {

// Asks for a medium while the drive of `fileName` has less room than the protocol.
void EnsureRoom(const std::string& fileName, RunMode runMode, ArchiveOperator& archiveOperator) {
  uint64_t needed = 0;
  for (const std::string& piece : Protocol().Pieces()) needed += piece.size() + 1;
  while (FreeBytesOnDrive(fileName) < needed) {
    const MediumNumberSource& source = MediumSource();
    const unsigned medium = source ? source() : 1;
    if (archiveOperator.AskForMedium(medium, MediumRequest::kFirst) != MediumAnswer::kInserted) {
      CannotCreate(fileName, runMode, archiveOperator);
    }
  }
}

// Writes the pieces into `fileName`, appended ("at", the header only into an empty file)
// or replacing it ("wt"), and makes file and name durable. False when any of it failed.
bool WritePieces(const std::string& fileName, bool append,
                 const std::vector<std::string>& pieces = Protocol().Pieces()) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(fileName, append ? "at" : "wt");
  if (!file) return false;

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
  if (written && (!wroteAny || !endsInLineBreak) && file->Write("\n") != 1) written = false;
  if (!file->Close()) written = false;
  // The file's name is made durable too: a list that vanishes with a power loss would
  // leave stored files unlisted.
  return written && dos::Files().SyncDirectoryOf(fileName);
}

std::optional<uint64_t> LengthOf(const std::string& fileName) {
  std::unique_ptr<dos::Stream> file = dos::Files().Open(fileName, "rb");
  if (!file || !file->Seek(0, dos::SeekFrom::kEnd) || file->Tell() < 0) return std::nullopt;
  return static_cast<uint64_t>(file->Tell());
}

// Whether a new list can be written beside the old one and renamed over it: the old
// one is a plain file of its own name, and the drive has room for both.
bool FitsBesideTheOldList(const std::string& fileName) {
  if (!dos::Files().Exists(fileName)) return true;
  if (!dos::Files().IsSoleName(fileName)) return false;
  const std::optional<uint64_t> oldLength = LengthOf(fileName);
  if (!oldLength) return false;
  uint64_t needed = *oldLength + 4096;
  for (const std::string& piece : Protocol().Pieces()) needed += 2 * piece.size() + 1;
  return FreeBytesOnDrive(fileName) >= needed;
}

}  // namespace

bool ReplaceTextFile(std::string_view fileName, const std::vector<std::string>& pieces) {
  const std::string name(fileName);
  const std::string part = ListPartName(name);
  if (WritePieces(part, false, pieces) && dos::Files().Rename(part, name) &&
      dos::Files().SyncDirectoryOf(name)) {
    return true;
  }
  dos::Files().Remove(part);
  return false;
}

std::string ListPartName(std::string_view listName) { return std::string(listName) + ".PART"; }

void WriteProtocolFile(std::string_view baseName, RunMode runMode,
                       ArchiveOperator& archiveOperator) {
  ClearProtocolOnExit clear;
  const std::string fileName = ProtocolFileName(baseName, runMode);
  EnsureRoom(fileName, runMode, archiveOperator);
  if (WritesErrorLog(runMode)) {
    if (!WritePieces(fileName, true)) CannotCreate(fileName, runMode, archiveOperator);
    return;
  }
  // A list is replaced once the new one is whole, so that a failure or a crash on the
  // way leaves the old one; where there is no room for both it is written in place.
  if (!FitsBesideTheOldList(fileName)) {
    if (!WritePieces(fileName, false)) CannotCreate(fileName, runMode, archiveOperator);
    return;
  }
  const std::string part = ListPartName(fileName);
  if (!WritePieces(part, false) || !dos::Files().Rename(part, fileName) ||
      !dos::Files().SyncDirectoryOf(fileName)) {
    dos::Files().Remove(part);
    CannotCreate(fileName, runMode, archiveOperator);
  }
}

void AppendProtocolFile(std::string_view fileName, RunMode runMode,
                        ArchiveOperator& archiveOperator) {
  ClearProtocolOnExit clear;
  const std::string name(fileName);
  EnsureRoom(name, runMode, archiveOperator);
  if (!WritePieces(name, true)) CannotCreate(name, runMode, archiveOperator);
}

bool WriteListBeside(std::string_view baseName, RunMode runMode,
                     ArchiveOperator& archiveOperator) {
  ClearProtocolOnExit clear;
  const std::string fileName = ProtocolFileName(baseName, runMode);
  const std::string part = ListPartName(fileName);
  EnsureRoom(part, runMode, archiveOperator);
  if (WritePieces(part, false)) return true;
  dos::Files().Remove(part);
  return false;
}

}  // namespace zz
