// Which FileSystem is in force: the host one, or one a test installed.
#include <memory>

#include "platform/dos/dos_files.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/path_resolver.h"

namespace zz::dos {

namespace {

// The host file system and the replacement are kept apart, so installing a replacement neither
// destroys nor creates the host one; `installed` is not owned.
struct Registry {
  std::unique_ptr<HostFiles> host;
  FileSystem* installed = nullptr;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

FileSystem& HostFileSystem() {
  Registry& registry = TheRegistry();
  // Built on first use, so the environment is read then and later changes to it go unnoticed until
  // ReloadHostFileSystem.
  if (!registry.host) registry.host = std::make_unique<HostFiles>(DriveTable::FromEnvironment());
  return *registry.host;
}

// Destroys the previous host object, so references obtained from HostFileSystem or Files before
// this call must not be used afterwards.
void ReloadHostFileSystem() {
  TheRegistry().host = std::make_unique<HostFiles>(DriveTable::FromEnvironment());
}

void ForgetHostNames() {
  if (TheRegistry().host) TheRegistry().host->ForgetHostNames();
}

FileSystem& Files() {
  Registry& registry = TheRegistry();
  return registry.installed != nullptr ? *registry.installed : HostFileSystem();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& replacement)
    : previous_(TheRegistry().installed) {
  TheRegistry().installed = &replacement;
}

// Scopes may nest, but must end in reverse order for the right predecessor to return.
ScopedFileSystem::~ScopedFileSystem() { TheRegistry().installed = previous_; }

int DriveOfPath(std::string_view path) {
  int drive = DrivePrefix(path);
  if (drive == 0) return Files().CurrentDrive();
  return drive > 0 ? drive : 0;  // no letter before the colon: no drive at all
}

}  // namespace zz::dos
