/*
 * Carries out DOS file calls on the host: a DOS path is resolved to a host path from the drive
 * table, the current drive and the remembered directories, and then handed to system calls. Calls
 * that create, remove or rename an entry tell the name cache about the parent directory, and those
 * that move the host's directory tell it that too, so that later lookups see the change. The
 * current drive's directory is the host's own, while `directories_` keeps those of the other
 * drives. The shared instance is built on first use.
 */
#include "platform/dos/host_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/run_state.h"
#include "charset/cp437.h"
#include "platform/dos/dos_directory_form.h"
#include "platform/dos/dos_wildcard.h"
#include "platform/dos/errno_mapping.h"
#include "platform/dos/free_space.h"
#include "platform/dos/host_directory.h"
#include "platform/dos/host_file_lock.h"
#include "platform/dos/host_find.h"
#include "platform/dos/host_stream.h"
#include "platform/dos/local_time.h"
#include "platform/dos/open_mode.h"

namespace zz::dos {

namespace {

void SetError(Error* out, Error error) {
  if (out != nullptr) *out = error;
}

// The directory part without a trailing slash: "/d/x" gives "/d", while both "/x" and a name
// without a slash give "/".
std::string ParentOf(const std::string& hostPath) {
  const size_t cut = hostPath.rfind('/');
  return cut == 0 || cut == std::string::npos ? "/" : hostPath.substr(0, cut);
}

// Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole string is the name. The
// view points into `hostPath`, which must outlive it.
std::string_view LastNameOf(const std::string& hostPath) {
  return std::string_view(hostPath).substr(hostPath.rfind('/') + 1);
}

int OpenHost(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

HostFileSystem::HostFileSystem(DriveTable drives) : drives_(std::move(drives)) {}

ResolvedPath HostFileSystem::Resolve(std::string_view path, LastComponent last) {
  return ResolveDosPath(path, DriveContext{drives_, currentDrive_, directories_, &names_}, last);
}

std::unique_ptr<Stream> HostFileSystem::Open(std::string_view path, std::string_view mode,
                                        Error* error) {
  std::optional<OpenMode> parsed = ParseOpenMode(mode);
  if (!parsed) {
    SetError(error, Error::kInvalid);
    return nullptr;
  }
  // A file that is only opened is tried as spelled first; one that may be created must
  // be looked up, lest a second file of the name in another case appear.
  ResolvedPath resolved =
      Resolve(path, parsed->create ? LastComponent::kLookUp : LastComponent::kAsSpelled);
  if (resolved.error != Error::kNone) {
    SetError(error, resolved.error);
    return nullptr;
  }
  int flags = O_CLOEXEC;
  flags |= parsed->read && parsed->write ? O_RDWR : parsed->write ? O_WRONLY : O_RDONLY;
  if (parsed->create) flags |= O_CREAT;
  if (parsed->truncate) flags |= O_TRUNC;
  if (parsed->append) flags |= O_APPEND;
  int fd = OpenHost(resolved.hostPath, flags);
  // Only a missing file opened without create gets the second lookup, which ignores case; other
  // failures, such as missing rights, stand as they are.
  if (fd < 0 && errno == ENOENT && !parsed->create) {
    ResolvedPath matched = Resolve(path);
    if (matched.exists && matched.hostPath != resolved.hostPath) {
      resolved = std::move(matched);
      fd = OpenHost(resolved.hostPath, flags);
    } else {
      // Resolving may have changed errno, and the mapping below must still see that the file is
      // missing.
      errno = ENOENT;
    }
  }
  if (parsed->create && fd >= 0) names_.EntryChanged(ParentOf(resolved.hostPath));
  if (fd < 0) {
    SetError(error, ErrorFromErrno(errno));
    return nullptr;
  }
  struct stat info;
  // The host lets a directory be opened for reading, so it is refused here, by asking the
  // descriptor itself rather than the path again.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    SetError(error, Error::kAccessDenied);
    return nullptr;
  }
  std::optional<DriveMapping> limit;
  // The limit belongs to the medium holding the file: with a capacity of 1000, a file in DISK1 is
  // measured against that folder alone.
  if (resolved.mapping->capacity) {
    limit = MediumOf(*resolved.mapping, NearestHostDirectory(resolved.hostPath));
  }
  SetError(error, Error::kNone);
  const FileIdentity identity{static_cast<uint64_t>(info.st_dev),
                              static_cast<uint64_t>(info.st_ino)};
  return std::make_unique<HostStream>(fd, *parsed, std::move(limit), identity);
}

bool HostFileSystem::Exists(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  return resolved.error == Error::kNone && resolved.exists;
}

bool HostFileSystem::Remove(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.error != Error::kNone || unlink(resolved.hostPath.c_str()) != 0) return false;
  names_.EntryChanged(ParentOf(resolved.hostPath));
  return true;
}

bool HostFileSystem::Rename(std::string_view from, std::string_view to) {
  ResolvedPath source = Resolve(from);
  ResolvedPath target = Resolve(to);
  if (source.error != Error::kNone || target.error != Error::kNone ||
      rename(source.hostPath.c_str(), target.hostPath.c_str()) != 0) {
    return false;
  }
  names_.EntryChanged(ParentOf(source.hostPath));
  names_.EntryChanged(ParentOf(target.hostPath));
  return true;
}

bool HostFileSystem::SyncDirectoryOf(std::string_view path) {
  ResolvedPath resolved = Resolve(path, LastComponent::kAsSpelled);
  if (resolved.error != Error::kNone) return false;
  const int directory = open(ParentOf(resolved.hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  // Some file systems cannot sync a directory; their entries are as durable as they get.
  const bool synced = fsync(directory) == 0 || errno == EINVAL || errno == ENOTSUP;
  close(directory);
  return synced;
}

// Follows the order Open uses for reading: the exact spelling first, then the lookup that ignores
// case, so both settle on the same file when names differ only in case.
std::vector<FoundFile> HostFileSystem::FindOne(std::string_view path, uint8_t attributes) {
  std::vector<FoundFile> found;
  ResolvedPath resolved = Resolve(path, LastComponent::kAsSpelled);
  if (resolved.error != Error::kNone) return found;
  std::optional<FoundFile> entry =
      DescribeHostEntry(resolved.hostPath, LastNameOf(resolved.hostPath));
  if (!entry) {
    ResolvedPath matched = Resolve(path);
    if (!matched.exists || matched.hostPath == resolved.hostPath) return found;
    entry = DescribeHostEntry(matched.hostPath, LastNameOf(matched.hostPath));
  }
  if (entry && WantedEntry(*entry, attributes)) found.push_back(std::move(*entry));
  return found;
}

std::vector<FoundFile> HostFileSystem::Find(std::string_view pattern, uint8_t attributes) {
  auto [dirPart, namePattern] = SplitLastComponent(pattern);
  std::vector<FoundFile> found;
  if (namePattern.empty()) return found;
  // A name made only of dots, such as "..", goes to the directory scan as a pattern instead of
  // being resolved as a path component.
  if (!HasWildcards(namePattern) && namePattern.find_first_not_of('.') != std::string_view::npos) {
    return FindOne(pattern, attributes);
  }
  ResolvedPath dir = Resolve(dirPart);
  if (dir.error != Error::kNone) return found;
  return FindInHostDirectory(dir.hostPath, namePattern, attributes);
}

// Keeps the current drive's slot empty, since its directory is the host's. Going from C: (3) to D:
// (4) stores the host directory in slot 2 and empties slot 3. No member is modified until chdir
// succeeds, so a failed change leaves drive and directories as they were.
bool HostFileSystem::ChangeDrive(int drive) {
  const DriveMapping* mapping = drives_.Find(drive);
  if (mapping == nullptr) return false;
  if (drive == currentDrive_) return true;
  const std::string& remembered = directories_[drive - 1];
  const std::string& target = remembered.empty() ? mapping->root : remembered;
  std::string previous = names_.CurrentDirectory();
  if (chdir(target.c_str()) != 0) return false;
  names_.CurrentDirectoryChanged();
  directories_[currentDrive_ - 1] = previous;
  directories_[drive - 1].clear();
  currentDrive_ = drive;
  return true;
}

std::string HostFileSystem::DosFormOf(const std::string& hostDir) const {
  if (std::optional<std::string> text = DosFormOnDrive(drives_, currentDrive_, hostDir)) {
    return *text;
  }
  // Outside the current drive: the drive whose root holds it most closely.
  if (std::optional<std::string> best = ClosestDosFormOf(drives_, hostDir)) return *best;
  return DriveLetterForm(currentDrive_, "\\");
}

// Unlike CurrentDirectory, this does not prefer the current drive but takes the closest root; a
// directory under no mapped root is written as a path on C:.
std::string HostFileSystem::DosFormOfHostDirectory(std::string_view hostDir) {
  const std::string absolute = AbsoluteHostPath(hostDir);
  return Cp437FromUtf8(ClosestDosFormOf(drives_, absolute).value_or(DriveLetterForm(3, absolute)));
}

std::string HostFileSystem::CurrentDirectory() {
  return Cp437FromUtf8(DosFormOf(names_.CurrentDirectory()));
}

bool HostFileSystem::ChangeDirectory(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  if (resolved.error != Error::kNone || !HostIsDirectory(resolved.hostPath)) return false;
  if (resolved.drive != currentDrive_) {
    directories_[resolved.drive - 1] = resolved.hostPath;  // as DOS: the drive's own directory
    return true;
  }
  if (chdir(resolved.hostPath.c_str()) != 0) return false;
  names_.CurrentDirectoryChanged();
  return true;
}

namespace {

// The cap comes before the narrowing, so the cast loses nothing: 5 GiB free becomes 2147483647. An
// unknown amount stays unknown rather than turning into zero.
std::optional<uint32_t> Reported(std::optional<uint64_t> free) {
  if (!free) return std::nullopt;
  return static_cast<uint32_t>(std::min(*free, kMaxReportedFreeBytes));
}

}  // namespace

std::optional<uint32_t> HostFileSystem::FreeBytes(int drive) {
  const DriveMapping* mapping = drives_.Find(drive);
  if (mapping == nullptr) return std::nullopt;
  const std::string& remembered = directories_[drive - 1];
  // The current drive's slot is empty, so the host is asked; an empty slot of another drive means
  // its root. The directory matters because it picks the mount and, with a capacity, the medium.
  const std::string here = drive == currentDrive_ ? HostCurrentDirectory() : remembered;
  return Reported(DriveFreeBytes(*mapping, here));
}

std::optional<uint32_t> HostFileSystem::FreeBytesFor(std::string_view path) {
  const ResolvedPath resolved = Resolve(path);
  if (resolved.error != Error::kNone || resolved.mapping == nullptr) {
    return FreeBytes(DriveOfPath(path));
  }
  return Reported(DriveFreeBytes(*resolved.mapping, NearestHostDirectory(resolved.hostPath)));
}

LocalTime HostFileSystem::Now() { return HostLocalTime(); }

std::string HostFileSystem::HostPath(std::string_view path) {
  ResolvedPath resolved = Resolve(path);
  return resolved.error == Error::kNone ? resolved.hostPath : std::string(path);
}

LockResult HostFileSystem::LockFile(std::string_view path, LockKind kind, bool create,
                                    std::unique_ptr<FileLock>& lock) {
  // Releases a lock the caller still holds in `lock` first: flock treats two separate opens of a
  // file as rivals even within one process, so the old lock could block the new one.
  lock.reset();
  const ResolvedPath resolved = Resolve(path);
  if (resolved.error != Error::kNone) return LockResult::kLocked;
  const int fd = OpenHost(resolved.hostPath, O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0));
  if (fd < 0) return LockResult::kLocked;
  if (create) names_.EntryChanged(ParentOf(resolved.hostPath));
  return LockHostFile(fd, kind, lock);
}

bool HostFileSystem::SameFile(std::string_view a, std::string_view b) {
  const ResolvedPath first = Resolve(a);
  const ResolvedPath second = Resolve(b);
  if (first.error != Error::kNone || second.error != Error::kNone) return false;
  struct stat one;
  struct stat two;
  // stat follows symbolic links, so a link and its target count as the same file, as do two hard
  // links; a missing file equals nothing.
  if (stat(first.hostPath.c_str(), &one) != 0 || stat(second.hostPath.c_str(), &two) != 0) {
    return false;
  }
  return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

// lstat looks at the name itself, so a symbolic link fails the regular-file check, and a link
// count above 1 means another hard link shares the contents.
bool HostFileSystem::IsSoleName(std::string_view path) {
  const ResolvedPath resolved = Resolve(path);
  struct stat status;
  return resolved.error == Error::kNone && lstat(resolved.hostPath.c_str(), &status) == 0 &&
         S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes
// 0644.
bool HostFileSystem::CopyAccessRights(std::string_view from, std::string_view to) {
  const ResolvedPath source = Resolve(from);
  const ResolvedPath target = Resolve(to);
  struct stat status;
  return source.error == Error::kNone && target.error == Error::kNone &&
         stat(source.hostPath.c_str(), &status) == 0 &&
         chmod(target.hostPath.c_str(), status.st_mode & 07777) == 0;
}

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

// The host's files are the ones in force unless a run or a test installed others.
InstallSlot<FileSystem>& FileSystemSlot() {
  static InstallSlot<FileSystem> slot(&TheHostFileSystem);
  return slot;
}

// The previous object is destroyed, so references obtained from TheHostFileSystem before this call
// must not be used afterwards.
void ReloadHostFileSystem() {
  Host() = std::make_unique<HostFileSystem>(DriveTable::FromEnvironment());
}

// Does not build the file system just to clear it: one that has yet to be made has no names
// cached.
void ForgetHostNames() {
  if (Host()) Host()->ForgetHostNames();
}

}  // namespace zz::dos
