// Writes PC files into an archive the way a backup's transfers do: in blocks through
// ReserveSpace, so that a full medium is finished and the operator is asked for the
// next one; then the list with a [MEDIUM] section per medium.
//   media_writer ARCHIVE packed|plain NAME=[raw:]HOSTFILE...
// In a packed archive every file is packed unless its host file has the "raw:" prefix
// (as a backup stores binary transfers).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/program_state.h"
#include "common/protocol_list.h"
#include "codec/hc01_packer.h"
#include "console/console_operator.h"
#include "pcfiles/backup_archive.h"
#include "pcfiles/list_file_texts.h"
#include "pcfiles/protocol_file.h"
#include "platform/dos/dos_files.h"

namespace {

constexpr size_t kBlock = 256;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::unique_ptr<zz::dos::Stream> file = zz::dos::Files().Open(path, "rb");
  if (!file) return bytes;
  uint8_t buffer[4096];
  for (size_t got; (got = file->Read(buffer, sizeof buffer)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& bytes) {
  zz::hc01::MemorySink sink;
  std::unique_ptr<zz::hc01::Packer> packer = zz::hc01::Packer::Create(sink);
  packer->Feed(bytes);
  packer->Finish();
  return sink.bytes();
}

int Run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: media_writer ARCHIVE packed|plain NAME=[raw:]HOSTFILE...\n");
    return 1;
  }
  const bool packed = std::string(argv[2]) == "packed";
  zz::ProgramState& program = zz::Program();
  program.backupFileName = argv[1];
  program.runMode = zz::RunMode::kBackup;
  zz::AppendProtocolLine(zz::list_file::kListFileHeader);
  for (const char* piece : {"\n[MEDIUM]", "\nDisk #1", "\n[BACKUPLIST]"}) {
    zz::AppendProtocolLine(piece);
  }
  zz::BackupArchive archive(zz::TheConsoleOperator());
  // The list's medium prompt, should the last medium be full, names the archive's.
  zz::SetProtocolMediumSource([&archive] {
    zz::MediumNumber medium = 1;
    archive.TakeMediumChange(medium);
    return unsigned{medium};
  });
  if (archive.Open(program.backupFileName,
                   packed ? zz::ArchiveMode::kCreatePacked : zz::ArchiveMode::kCreatePlain) !=
      zz::OpenArchiveResult::kOk) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    std::string argument = argv[i];
    size_t eq = argument.find('=');
    std::string name = argument.substr(0, eq);
    std::string host = argument.substr(eq + 1);
    const bool raw = host.rfind("raw:", 0) == 0;
    if (raw) host.erase(0, 4);
    std::vector<uint8_t> data = ReadFile(host);
    const uint32_t size = static_cast<uint32_t>(data.size());
    if (packed && !raw) data = Pack(data);
    zz::ArchiveFile file = archive.BeginFile(name);
    for (size_t at = 0; at < data.size(); at += kBlock) {
      size_t n = std::min(kBlock, data.size() - at);
      if (file.ReserveSpace(static_cast<uint16_t>(n)) != zz::SpaceReservation::kReserved) return 2;
      if (!file.Append(data.data() + at, n)) return 3;
    }
    file.Finish(zz::EntryEnd::kEndsHere);
    zz::AppendProtocolLine("\n" + zz::list_file::ListEntryLine(name, size));
    zz::MediumNumber medium = 0;
    if (archive.TakeMediumChange(medium)) {
      zz::AppendProtocolLine("\n[MEDIUM]");
      zz::AppendProtocolLine("\n" + zz::list_file::MediumLine(medium));
      zz::AppendProtocolLine("\n[BACKUPLIST]");
    }
  }
  if (archive.WriteDirectory() != zz::DirectoryWrite::kWritten || !archive.Close()) return 3;
  zz::WriteProtocolFile(program.backupFileName, zz::RunMode::kBackup,
                        zz::TheConsoleOperator());  // a failure ends with exit code 3
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const zz::ProgramExit& exit) {
    return exit.exitCode;
  }
}
