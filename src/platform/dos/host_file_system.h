// The DOS file services on the host: drives from a `DriveTable`, paths resolved by
// `ResolveDosPath`, streams as `HostStream`.
//
// The current drive starts as C:. The current directory of the current drive is the
// host's; the other drives remember theirs (their root at first), and changing the
// drive changes the host's directory to the new drive's.
#pragma once

#include <array>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/host_name_cache.h"
#include "platform/dos/path_resolver.h"

namespace zz::dos {

class HostFileSystem final : public FileSystem {
 public:
  explicit HostFileSystem(DriveTable drives);

  std::unique_ptr<Stream> Open(std::string_view path, std::string_view mode,
                               Error* error = nullptr) override;
  bool Exists(std::string_view path) override;
  bool Remove(std::string_view path) override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool IsSoleName(std::string_view path) override;
  bool CopyAccessRights(std::string_view from, std::string_view to) override;
  bool SyncDirectoryOf(std::string_view path) override;
  std::vector<FoundFile> Find(std::string_view pattern, uint8_t attributes) override;
  int CurrentDrive() override { return currentDrive_; }
  bool ChangeDrive(int drive) override;
  std::string CurrentDirectory() override;
  bool ChangeDirectory(std::string_view path) override;
  std::string DosFormOfHostDirectory(std::string_view hostDir) override;
  std::optional<uint32_t> FreeBytes(int drive) override;
  std::optional<uint32_t> FreeBytesFor(std::string_view path) override;
  LocalTime Now() override;
  std::string HostPath(std::string_view path) override;
  bool SameFile(std::string_view a, std::string_view b) override;
  LockResult LockFile(std::string_view path, LockKind kind, bool create,
                      std::unique_ptr<FileLock>& lock) override;

  const DriveTable& Drives() const { return drives_; }
  // The host changed behind the program's back (a test helper wrote or moved).
  void ForgetHostNames() { names_.Forget(); }

 private:
  ResolvedPath Resolve(std::string_view path, LastComponent last = LastComponent::kLookUp);
  // Find for a name without wildcards: that one file, looked up as a path is.
  std::vector<FoundFile> FindOne(std::string_view path, uint8_t attributes);
  // The DOS form of a host directory, preferring the current drive.
  std::string DosFormOf(const std::string& hostDir) const;

  DriveTable drives_;
  int currentDrive_ = 3;
  std::array<std::string, 26> directories_;
  HostNameCache names_;
};

// The real host file system, as configured by the environment.
FileSystem& TheHostFileSystem();

// Rebuilds the host file system from the environment, for tests that change the
// ZIZEZAZ_DRIVE_<L> variables; the current drive becomes C: again.
void ReloadHostFileSystem();

// Tells the host file system that host directories changed behind its back.
void ForgetHostNames();

}  // namespace zz::dos
