// Which FileSystem is in force: the host one, or one a test installed.
#include <memory>

#include "base/run_state.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/path_resolver.h"

namespace zz::dos {

namespace {

// Made from the environment on first use; a reset makes it read the environment again.
struct HostTag {};
std::unique_ptr<HostFileSystem>& Host() {
  return OnePerRun<std::unique_ptr<HostFileSystem>, HostTag>();
}

}  // namespace

FileSystem& TheHostFileSystem() {
  std::unique_ptr<HostFileSystem>& host = Host();
  if (!host) host = std::make_unique<HostFileSystem>(DriveTable::FromEnvironment());
  return *host;
}

void ReloadHostFileSystem() {
  Host() = std::make_unique<HostFileSystem>(DriveTable::FromEnvironment());
}

void ForgetHostNames() {
  if (Host()) Host()->ForgetHostNames();
}

InstallSlot<FileSystem>& FileSystemSlot() {
  static InstallSlot<FileSystem> slot(&TheHostFileSystem);
  return slot;
}

int DriveOfPath(std::string_view path) {
  int drive = DrivePrefix(path);
  if (drive == 0) return Files().CurrentDrive();
  return drive > 0 ? drive : 0;  // no letter before the colon: no drive at all
}

}  // namespace zz::dos
